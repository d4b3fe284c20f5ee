#!/usr/bin/env bash
# Writing ROWS rows x 10 columns (texts, numbers, dates, over two sheets) as
# xls: our writer (tests/xls/bench_xls_write) against Python's xlwt writing the
# same cells (tests/xls/bench_xlwt.py), run in turn RUNS times each under
# /usr/bin/time: medians of wall time and peak memory, and the median of the
# pairwise ratios. First checks once, through xlrd, that both files hold the
# same cells.
#     scripts/bench-xls.sh [build dir] [runs] [rows]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
rows=${3:-100000}
writer=$build/tests/xls/bench_xls_write
[ -x "$writer" ] || { echo "missing $writer: build bench_xls_write first" >&2; exit 1; }
# xlrd and xlwt come from the distribution's packages.
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$writer" "$work/ours.xls" "$rows"
"$python" tests/xls/bench_xlwt.py "$work/xlwt.xls" "$rows"
"$python" - "$work/ours.xls" "$work/xlwt.xls" <<'PY'
import sys, xlrd
def cells(path):
    book = xlrd.open_workbook(path)
    return [(s.name, [[(c.ctype, c.value) for c in s.row(r)] for r in range(s.nrows)]) for s in book.sheets()]
a, b = cells(sys.argv[1]), cells(sys.argv[2])
same = len(a) == len(b) and all(x[0] == y[0] and x[1] == y[1] for x, y in zip(a, b))
print("same cells in both files:", same, "| sheets:", [(n, len(r)) for n, r in a])
sys.exit(0 if same else 1)
PY
ls -l "$work/ours.xls" "$work/xlwt.xls" | awk '{print $5, $9}'

# A and B in turn, so a drift of the machine's speed touches both alike.
for ((run = 1; run <= runs; ++run)); do
    /usr/bin/time -a -o "$work/ours.times" -f "%e %M" "$writer" "$work/ours.xls" "$rows"
    /usr/bin/time -a -o "$work/xlwt.times" -f "%e %M" "$python" tests/xls/bench_xlwt.py "$work/xlwt.xls" "$rows"
done
"$python" scripts/pair-summary.py "$work/ours.times" "$work/xlwt.times" ours xlwt
