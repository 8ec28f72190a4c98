#!/usr/bin/env bash
# Takes the pictures of the monitor window (with a line up on the NetworkManager stand-in, so
# every field shows a text), the About box, the closing notice and the tray menu (a line up, so
# 接続 is grayed) and the cut-off notice at the tray icon, each on a private X server.
# Usage: tests/e2e/screenshots.sh [directory]   (default build/screenshots)
# Then look at them; docs/monitor-window.png and docs/tray-menu.png in the README are among them.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-build/screenshots}
mkdir -p "$out"
cmake --preset default >/dev/null
cmake --build --preset default --target monitor_e2e_tests tray_e2e_tests
VARNEL_SCREENSHOT_DIR=$(realpath "$out") build/default/tests/e2e/monitor_e2e_tests \
  --gtest_filter='MonitorOnX.F1OpensTheAboutBoxOverTheWindow:MonitorOnX.TheClosingNotice*'
VARNEL_SCREENSHOT_DIR=$(realpath "$out") build/default/tests/e2e/tray_e2e_tests \
  --gtest_filter='XEmbedTray.LineUpConnectIsGrayedAndHangUpEndsTheOldestConnection:XEmbedTray.*CutOff*'
rm -f "$out/about-screen.png"
ls -l "$out"/*.png
