#!/usr/bin/env bash
# Instructions per watcher poll, snapshot against direct round trips and with the pppd source on,
# counted by callgrind over every thread of the process (the mock, the bus daemon and the
# kernel's side of the file reads are not counted).
# Usage: bench/watch/callgrind_polls.sh [watch_poll_bench binary] [polls]
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build/release/bench/watch/watch_poll_bench}
polls=${2:-1000}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for mode in snapshot direct merged pppd; do
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/$mode" \
    "$bin" --count "$mode" "$polls" >/dev/null 2>"$out/$mode.log" || {
    cat "$out/$mode.log" >&2
    exit 1
  }
  total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/$mode")
  echo "$mode: $((total / polls)) instructions per poll ($total over $polls polls)"
done
