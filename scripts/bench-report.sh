#!/usr/bin/env bash
# A listing of ROWS rows (default 10000) written as PDF, twice:
#   engine: bench_report's rows from memory; the report's own prepare and
#           write times and pages per second;
#   tool:   velmora-report on a SQLite file of the same rows (grouped by
#           unit, as bench_report), so the query and data set are in it too;
#           pages per second from the whole run.
# Each with the whole run's time and peak memory from /usr/bin/time; poppler
# confirms the page counts.
#     scripts/bench-report.sh [build dir] [rows]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rows=${2:-10000}
bench=$build/tests/report/bench_report
tool=$build/bin/velmora-report
[ -x "$bench" ] || { echo "missing $bench: build bench_report first" >&2; exit 1; }
[ -x "$tool" ] || { echo "missing $tool: build velmora-report first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "missing the sqlite3 command (package sqlite3)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pages() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }

echo "engine:"
QT_QPA_PLATFORM=offscreen /usr/bin/time -f "wall %e s, peak %M KiB" "$bench" "$rows" "$work/report.pdf"
echo "pdfinfo: $(pages "$work/report.pdf") pages, $(stat -c %s "$work/report.pdf") bytes"

echo "tool:"
sqlite3 "$work/gear.db" <<SQL
CREATE TABLE gear (no INTEGER PRIMARY KEY, unit TEXT, name TEXT, qty INTEGER);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO gear SELECT i, '第' || ((i - 1) / 50 + 1) || '組', '消防器材 ' || i, i * 37 % 1000 FROM n;
SQL
/usr/bin/time -o "$work/time" -f "%e %M" "$tool" --db "$work/gear.db" \
    --sql "SELECT unit, no, name, qty FROM gear ORDER BY no" --group unit --title "器材清冊" --pdf "$work/tool.pdf"
read -r wall peak <"$work/time"
count=$(pages "$work/tool.pdf")
awk -v w="$wall" -v p="$peak" -v n="$count" -v r="$rows" \
    'BEGIN { printf "rows %d pages %d wall %.2f s pages/s %.1f peak %d KiB\n", r, n, w, n / (w > 0 ? w : 0.01), p }'
echo "pdfinfo: $count pages, $(stat -c %s "$work/tool.pdf") bytes"
