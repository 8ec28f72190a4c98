#!/usr/bin/env bash
# The program beside the floor program on the NetworkManager mock, offscreen and on a private X
# server, as on a machine without ppp and on one with it, with the monitor window unused and in
# use; then the woken watcher's delay, and how soon a plain pppd link is noticed. Build the
# release preset first; run as root.
#
# Each case is made here, whatever this machine has installed: every run is in a PID namespace
# of its own (so that the machine's other processes neither wake nor slow it, and the PID churn
# rows are the only new PIDs it sees) and a mount namespace with an empty run directory, where
# the program directories either hide every pppd ("without ppp") or hold the tests' stand-in at
# /usr/local/sbin/pppd ("with ppp").
# Usage: bench/watch/idle_bench.sh [seconds per run] [runs] [build dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
runs=${2:-3}
build=$(realpath "${3:-build/release}")
bench=$build/bench/watch/watch_idle_bench
churn=$build/bench/watch/watch_pid_churn
varnel=$build/src/app/varnel
floor=$build/bench/watch/watch_floor
window=$build/bench/watch/watch_window
standIn=$build/tests/watch/pppd

if [ "$(id -u)" != 0 ]; then
  echo "idle_bench.sh: run as root, for the namespaces" >&2
  exit 2
fi

# Lays out the namespaces as machine $1 ("with" or "without" ppp), then runs the rest.
read -r -d '' layout <<'EOF' || true
set -euo pipefail
machine=$1 standIn=$2
shift 2
mount -t tmpfs tmpfs /run
mkdir -p /run/lock /run/copies
# A directory as it is, less its pppd (plus the stand-in, with $2): a copy mounted over it.
copy_over() {
  local copy
  copy=$(mktemp -d /run/copies/XXXXXX)
  cp -a "$1/." "$copy/"
  rm -f "$copy/pppd"
  if [ -n "${2:-}" ]; then cp "$2" "$copy/pppd"; fi
  mount --bind "$copy" "$1"
}
for dir in /usr/sbin /sbin; do
  if [ -e "$dir/pppd" ]; then copy_over "$(realpath "$dir")"; fi
done
mkdir -p /usr/local/sbin
if [ "$machine" = with ]; then
  copy_over /usr/local/sbin "$standIn"
elif [ -e /usr/local/sbin/pppd ]; then
  copy_over /usr/local/sbin
fi
# Not exec'd: the namespace's first process ignores the signals that would stop the run.
"$@"
exit $?
EOF

# Runs "$@" in new PID and mount namespaces laid out as machine $1.
on_machine() {
  local machine=$1
  shift
  unshare --pid --fork --mount --mount-proc --propagation private \
    bash -c "$layout" layout "$machine" "$standIn" "$@"
}

idle_rows() {
  echo "== without ppp (no pppd at any program path)"
  on_machine without env "$@" "$bench" "$varnel" "$floor" "$seconds" "$runs" "$churn" \
    idle unrelated10 unrelated100 line churn300
  echo
  echo "== with ppp (a pppd at /usr/local/sbin, none running)"
  on_machine with env "$@" "$bench" "$varnel" "$floor" "$seconds" "$runs" "$churn" \
    idle churn20 churn300 line
}

# Case: the monitor window shown with a dial-up line up, and opened once then hidden.
window_rows() {
  echo
  echo "== the monitor window in use, without ppp"
  on_machine without env "$@" "$bench" --window "$window" "$floor" "$seconds" "$runs"
  echo
  echo "== the monitor window in use, with ppp"
  on_machine with env "$@" "$bench" --window "$window" "$floor" "$seconds" "$runs"
}

idle_rows QT_QPA_PLATFORM=offscreen
window_rows QT_QPA_PLATFORM=offscreen

if command -v Xvfb >/dev/null; then
  out=$(mktemp -d)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$out/display" 2>/dev/null &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; rm -rf "$out"' EXIT
  for _ in $(seq 50); do [ -s "$out/display" ] && break; sleep 0.1; done
  echo
  idle_rows DISPLAY=":$(cat "$out/display")" QT_QPA_PLATFORM=xcb
  window_rows DISPLAY=":$(cat "$out/display")" QT_QPA_PLATFORM=xcb
fi

echo
"$build/bench/watch/watch_wake_bench"
echo
on_machine with "$build/bench/watch/watch_pppd_notice_bench" "$standIn"
