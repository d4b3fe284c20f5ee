#!/usr/bin/env bash
# Every program and library of the Windows build carries a version resource:
# read by our own file-version reader (the Linux velmora-fileversion) and by
# exiftool, which must agree on the four numbers.
#
#   scripts/check-windows-versions.sh [windows build] [linux build]
set -euo pipefail
cd "$(dirname "$0")/.."
win=${1:-build-win}
linux=${2:-build}
reader=$linux/bin/velmora-fileversion
if [ ! -x "$reader" ]; then
    echo "check-windows-versions: $reader is not built" >&2
    exit 1
fi
status=0
count=0
for file in "$win"/bin/*.exe "$win"/bin/*.EXE "$win"/bin/*.dll; do
    [ -e "$file" ] || continue
    count=$((count + 1))
    ours=$("$reader" "$file" | cut -f2)
    theirs=$(exiftool -s3 -FileVersionNumber "$file")
    original=$(exiftool -s3 -OriginalFileName "$file")
    if [ -z "$ours" ] || [ "$ours" != "$theirs" ]; then
        echo "FAIL $(basename "$file"): ours '$ours', exiftool '$theirs'"
        status=1
    else
        echo "ok   $(basename "$file") $ours ($original)"
    fi
done
if [ "$count" -eq 0 ]; then
    echo "check-windows-versions: no programs in $win/bin" >&2
    exit 1
fi
exit $status
