#!/usr/bin/env bash
# The program beside the floor program on the NetworkManager mock, offscreen and on a private X
# server, with its monitor window unused and in use, then the woken watcher's delay. Build the
# release preset first.
# Usage: bench/watch/idle_bench.sh [seconds per run] [runs] [build dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
runs=${2:-3}
build=${3:-build/release}
bench=$build/bench/watch/watch_idle_bench
varnel=$build/src/app/varnel
floor=$build/bench/watch/watch_floor
window=$build/bench/watch/watch_window

QT_QPA_PLATFORM=offscreen "$bench" "$varnel" "$floor" "$seconds" "$runs"

# Case: the monitor window shown with a line up, and opened once then hidden (offscreen).
echo
QT_QPA_PLATFORM=offscreen "$bench" --window "$window" "$floor" "$seconds" "$runs"

if command -v Xvfb >/dev/null; then
  out=$(mktemp -d)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$out/display" 2>/dev/null &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; rm -rf "$out"' EXIT
  for _ in $(seq 50); do [ -s "$out/display" ] && break; sleep 0.1; done
  echo
  DISPLAY=:$(cat "$out/display") QT_QPA_PLATFORM=xcb "$bench" "$varnel" "$floor" "$seconds" "$runs"

  # Case: the monitor window shown with a line up, and opened once then hidden (on X).
  echo
  DISPLAY=:$(cat "$out/display") QT_QPA_PLATFORM=xcb "$bench" --window "$window" "$floor" \
    "$seconds" "$runs"
fi

echo
"$build/bench/watch/watch_wake_bench"
