#!/usr/bin/env bash
# Runs the start-up benchmark and the skin benchmark several times, each in
# a fresh Wine prefix, and prints the machine's load average (1, 5 and 15
# minutes) beside every run: a figure taken on a busy machine says so.
#
#   scripts/run-benchmarks.sh [BUILD] [STARTUP_RUNS] [SKIN_RUNS] [ROUNDS]
#
# Defaults: build/i686, 3 runs of startup_bench with 7 rounds each, 2 runs
# of skin_bench. Read the medians of the runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/i686}
startup_runs=${2:-3}
skin_runs=${3:-2}
rounds=${4:-7}
bin=$(cd "$build/bin" && pwd)

load() { cut -d' ' -f1-3 /proc/loadavg; }

for run in $(seq 1 "$startup_runs"); do
  echo "== startup_bench run $run ($rounds rounds), load before: $(load)"
  "$here/wine-env.sh" -- wine "$bin/startup_bench.exe" "$rounds"
  echo "   load after: $(load)"
done
for run in $(seq 1 "$skin_runs"); do
  echo "== skin_bench run $run, load before: $(load)"
  "$here/wine-env.sh" -- wine "$bin/skin_bench.exe"
  echo "   load after: $(load)"
done
