#!/usr/bin/env bash
# The grid's two outputs, timed as whole runs of velmora-export on a SQLite file
# (query -> data set -> grid view -> export):
#   xls:   ROWS rows (default 100 000) x 10 columns through the grid's xls
#          export, against Python's xlwt writing the same cells from the same
#          file (tests/toolkit/bench_grid_xlwt.py), the two run in turn RUNS
#          times each under /usr/bin/time: medians of wall time and peak
#          memory, and the median of the pairwise ratios; first checked once,
#          through xlrd, that both files hold the same cells.
#   print: PRINT_ROWS rows (default 10 000) through the grid's print path to
#          PDF: pages (pdfinfo), pages per second and peak memory from
#          /usr/bin/time -v.
#     scripts/bench-grid.sh [build dir] [runs] [rows] [print rows]
#     PRINT_ONLY=1 scripts/bench-grid.sh build 1 10000   (the print figures alone)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
rows=${3:-100000}
print_rows=${4:-10000}
tool=$build/bin/velmora-export
[ -x "$tool" ] || { echo "missing $tool: build velmora-export first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "missing the sqlite3 command (package sqlite3)" >&2; exit 1; }
# xlrd and xlwt come from the distribution's packages.
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

sqlite3 "$work/bench.db" <<SQL
CREATE TABLE gear (id INTEGER PRIMARY KEY, code TEXT, name TEXT, unit TEXT, kind TEXT, qty INTEGER,
                   price REAL, day DATE, note TEXT, ratio REAL);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO gear SELECT i, printf('C%06d', i), '消防器材 ' || i, '第' || (i % 12 + 1) || '分隊',
    CASE i % 4 WHEN 0 THEN '水帶' WHEN 1 THEN '瞄子' WHEN 2 THEN '空氣呼吸器' ELSE '破壞器材' END,
    i * 37 % 1000, (i % 4000) * 0.25 + 1, date('2020-01-01', '+' || (i % 2000) || ' days'),
    '備註 ' || (i % 1000), (i % 64) / 8.0 + 0.125 FROM n;
SQL
query="SELECT * FROM gear ORDER BY id"
# PRINT_ONLY=1: the printing figures alone.
if [ "${PRINT_ONLY:-0}" != 1 ]; then

echo "xls: $rows rows x 10 columns"
"$tool" --db "$work/bench.db" --sql "$query" --xls "$work/grid.xls"
"$python" tests/toolkit/bench_grid_xlwt.py "$work/bench.db" "$query" "$work/xlwt.xls"
"$python" - "$work/grid.xls" "$work/xlwt.xls" <<'PY'
import sys, xlrd
def cells(path):
    book = xlrd.open_workbook(path)
    return [(s.name, [[c.value for c in s.row(r)] for r in range(s.nrows)]) for s in book.sheets()]
a, b = cells(sys.argv[1]), cells(sys.argv[2])
same = a == b
if not same:
    for (na, ra), (nb, rb) in zip(a, b):
        for i, (x, y) in enumerate(zip(ra, rb)):
            if x != y:
                print("first difference:", na, "row", i, x, y)
                break
print("same cells in both files:", same, "| sheets:", [(n, len(r)) for n, r in a])
sys.exit(0 if same else 1)
PY
ls -l "$work/grid.xls" "$work/xlwt.xls" | awk '{print $5, $9}'
# A and B in turn, so a drift of the machine's speed touches both alike.
for ((run = 1; run <= runs; ++run)); do
    /usr/bin/time -a -o "$work/grid.times" -f "%e %M" "$tool" --db "$work/bench.db" --sql "$query" --xls "$work/grid.xls"
    /usr/bin/time -a -o "$work/xlwt.times" -f "%e %M" \
        "$python" tests/toolkit/bench_grid_xlwt.py "$work/bench.db" "$query" "$work/xlwt.xls"
done
"$python" scripts/pair-summary.py "$work/grid.times" "$work/xlwt.times" grid xlwt
fi

echo "print: $print_rows rows to PDF (A4 portrait, fitted)"
/usr/bin/time -v -o "$work/time" "$tool" --db "$work/bench.db" \
    --sql "SELECT * FROM gear WHERE id <= $print_rows ORDER BY id" --pdf "$work/grid.pdf" --fit
wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s }' "$work/time")
peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
pages=$(pdfinfo "$work/grid.pdf" | awk '/^Pages:/ { print $2 }')
awk -v w="$wall" -v p="$peak" -v n="$pages" -v r="$print_rows" \
    'BEGIN { printf "rows %d pages %d wall %.2f s pages/s %.1f peak %d KiB\n", r, n, w, n / (w > 0 ? w : 0.01), p }'
