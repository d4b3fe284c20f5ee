#!/usr/bin/env bash
# A listing of ROWS rows (default 10000) written as PDF: the report's own
# prepare and write times, pages per second, and the whole run's time and
# peak memory from /usr/bin/time; poppler confirms the page count.
#     scripts/bench-report.sh [build dir] [rows]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rows=${2:-10000}
bench=$build/tests/report/bench_report
[ -x "$bench" ] || { echo "missing $bench: build bench_report first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen /usr/bin/time -f "wall %e s, peak %M KiB" "$bench" "$rows" "$work/report.pdf"
echo "pdfinfo: $(pdfinfo "$work/report.pdf" | grep -E '^Pages:' | tr -s ' ') $(stat -c %s "$work/report.pdf") bytes"
