#!/usr/bin/env bash
# Instructions per refresh of the monitor window's two running totals, the builder's window
# against plain line edits with their own frames, counted by callgrind on $QT_QPA_PLATFORM
# (offscreen when unset).
# Usage: bench/watch/callgrind_refresh.sh [watch_refresh_bench binary] [refreshes]
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build/release/bench/watch/watch_refresh_bench}
refreshes=${2:-300}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for kind in builder framed; do
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/$kind" \
    "$bin" --count "$kind" "$refreshes" >/dev/null 2>"$out/$kind.log" || {
    cat "$out/$kind.log" >&2
    exit 1
  }
  total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/$kind")
  echo "$kind: $((total / refreshes)) instructions per refresh ($total over $refreshes)"
done
