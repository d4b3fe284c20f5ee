#!/usr/bin/env bash
# The SQL data set on SQLite against the sqlite3 command, each timed as a
# whole process (best of RUNS):
#   open:  Open of SELECT * FROM bench (100 000 rows x 10 columns) vs
#          sqlite3 running the same select with its output to /dev/null;
#   apply: ApplyUpdates of 10 000 changed rows vs sqlite3 running the same
#          10 000 updates in one transaction.
# Also prints bench_data's own figures: raw data size and memory per row.
#     scripts/bench-data.sh [build dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
bench=$build/bin/bench_data
[ -x "$bench" ] || { echo "missing $bench: build the target bench_data first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "missing the sqlite3 command (package sqlite3)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" make "$work/open.db" 100000
"$bench" make "$work/apply.db" 10000
{
    echo "BEGIN;"
    for i in $(seq 10000); do echo "UPDATE bench SET qty = qty + 1 WHERE id = $i;"; done
    echo "COMMIT;"
} >"$work/updates.sql"

# Best wall time of RUNS runs of a command, in seconds.
best() {
    local best_time=""
    for _ in $(seq "$runs"); do
        local start end t
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
        if [ -z "$best_time" ] || awk -v t="$t" -v b="$best_time" 'BEGIN { exit !(t < b) }'; then best_time=$t; fi
    done
    echo "$best_time"
}

open_ds=$(best "$bench" open "$work/open.db")
open_sq=$(best sqlite3 "$work/open.db" "SELECT * FROM bench")
apply_ds=$(best "$bench" apply "$work/apply.db")
apply_sq=$(best sh -c "sqlite3 '$work/apply.db' < '$work/updates.sql'")
"$bench" open "$work/open.db"
awk -v a="$open_ds" -v b="$open_sq" 'BEGIN { printf "open   data set %.3f s, sqlite3 %.3f s, ratio %.2f\n", a, b, a / b }'
awk -v a="$apply_ds" -v b="$apply_sq" 'BEGIN { printf "apply  data set %.3f s, sqlite3 %.3f s, ratio %.2f\n", a, b, a / b }'
