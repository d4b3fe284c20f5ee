#!/usr/bin/env bash
# The pivot engine against SQLite's GROUP BY on the same rows: a sales table of
# ROWS rows (default 1 000 000) in a new SQLite file, two row fields (region,
# product), one column field (month), sum and count of amount.
#   engine: load through the SQL loader, then compute; best of RUNS computes
#   sqlite: SELECT ... GROUP BY region, product, month through the C API, the
#           file in the system's cache; best of RUNS after a warm-up
# Both in wall seconds and in processor seconds (steadier on a busy machine).
# Then each as a whole process, timed by /usr/bin/time: the engine loading the
# file and computing once, against the sqlite3 command running the GROUP BY.
#     scripts/bench-pivot.sh [build dir] [rows] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rows=${2:-1000000}
runs=${3:-5}
bench=$build/tests/pivot/bench_pivot
[ -x "$bench" ] || { echo "missing $bench: build the bench_pivot target first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "missing the sqlite3 command" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db=$work/sales.db
"$bench" make "$db" "$rows"
query="SELECT region, product, month, SUM(amount), COUNT(*) FROM sales GROUP BY region, product, month;"

engine=$("$bench" engine "$db" "$runs")
sqlite=$("$bench" sqlite "$db" "$runs")
echo "$engine"
echo "$sqlite"
field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p"; }
e_best=$(echo "$engine" | field best)
e_first=$(echo "$engine" | field first)
e_load=$(echo "$engine" | field load)
s_best=$(echo "$sqlite" | field best)
e_cpu=$(echo "$engine" | field cpu)
s_cpu=$(echo "$sqlite" | field cpu)
python3 -c "print(f'in memory, wall: engine {$e_best:.4f} s, SQLite {$s_best:.4f} s: engine/SQLite = {$e_best / $s_best:.3f}')"
python3 -c "print(f'in memory, cpu:  engine {$e_cpu:.4f} s, SQLite {$s_cpu:.4f} s: engine/SQLite = {$e_cpu / $s_cpu:.3f}')"
python3 -c "print(f'first compute (groups the numeric month column too): {$e_first:.4f} s = {$e_first / $s_best:.3f} of SQLite')"
python3 -c "print(f'from the file: load {$e_load:.4f} s + compute {$e_first:.4f} s = {($e_load + $e_first) / $s_best:.3f} of SQLite')"

whole() {
    /usr/bin/time -f "%e s wall, %U s user, %M KiB peak" "$@" 2>&1 >/dev/null | tail -1
}
echo "whole process, engine (load + compute once): $(whole "$bench" once "$db")"
echo "whole process, sqlite3 GROUP BY:             $(whole sqlite3 "$db" "$query")"
