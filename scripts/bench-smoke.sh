#!/usr/bin/env bash
# Runs every benchmark once at its smallest size, so that none stops working unnoticed.
# Usage: scripts/bench-smoke.sh [path of reelbook-bench]
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/bench/reelbook-bench}
# For each benchmark, the runs whose first argument is its smallest (or that have none).
filter=$("$bench" --benchmark_list_tests | awk -F/ '
  {
    size = ($2 ~ /^[0-9]+$/) ? $2 + 0 : -1
    if (!($1 in best) || size < best[$1]) { best[$1] = size; runs[$1] = "" }
    if (size == best[$1]) runs[$1] = runs[$1] "|" $0
  }
  END { for (name in runs) all = all runs[name]; print substr(all, 2) }')
[[ -n $filter ]] || { echo "no benchmarks listed" >&2; exit 1; }
# The load benchmark measures for a second only.
export REELBOOK_LOAD_SECONDS=${REELBOOK_LOAD_SECONDS:-1}
# Fixed iteration counts stay; the others stop after a few milliseconds.
exec "$bench" --benchmark_filter="^($filter)\$" --benchmark_min_time=0.005
