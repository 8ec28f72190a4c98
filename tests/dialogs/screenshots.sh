#!/usr/bin/env bash
# Screenshots of the settings dialog, the time entry, the password dialog, 詳細設定 and the
# history window on a private X server with openbox.
# Usage: tests/dialogs/screenshots.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1
out=$2
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$tmp"' EXIT

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp &
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
unset DBUS_SESSION_BUS_ADDRESS
export HOME=$tmp XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
openbox --sm-disable &
sleep 0.5

# The window titled $2 with its frame, once the preview has opened it.
shoot() {
  "$build/tests/dialogs/dialog_preview" "$1" &
  local pid=$!
  sleep 2
  import -frame -window "$(xdotool search --name "^$2\$" | tail -1)" "$out/$3"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}
shoot settings "Varnel の設定" settings-dialog.png
shoot time-entry "時間入力" time-entry.png
shoot password "パスワード入力" password-dialog.png
shoot advanced "詳細設定" advanced-dialog.png
# The month of calls is dated in Tokyo time.
TZ=JST-9 shoot history "利用履歴" history-window.png
