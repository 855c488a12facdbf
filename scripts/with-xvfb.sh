#!/usr/bin/env bash
# Runs one command under a private Xvfb display with Qt's xcb platform, then stops the server.
# With --window-manager first, openbox manages the display's windows while the command runs
# (frames, full screen, moves and resizes as a desktop does them).
set -euo pipefail
window_manager=
if [ "${1:-}" = --window-manager ]; then
  window_manager=1
  shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--window-manager] command [args...]" >&2; exit 2; }

fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$fifo_dir/display" 2>"$fifo_dir/xvfb.log" &
xvfb_pid=$!
wm_pid=
stop_servers() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$fifo_dir"
}
trap stop_servers EXIT

# Xvfb tells its display once it accepts clients, or ends. On a busy machine its start (the
# keyboard map is compiled by a program of its own) has taken over 20 s.
display=
if ! read -r -t 90 display <"$fifo_dir/display" || [ -z "$display" ]; then
  echo "with-xvfb: Xvfb did not start" >&2
  cat "$fifo_dir/xvfb.log" >&2 || true
  exit 1
fi
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

if [ -n "$window_manager" ]; then
  command -v openbox >/dev/null || { echo "with-xvfb: openbox is not installed" >&2; exit 1; }
  openbox --sm-disable >"$fifo_dir/wm.log" 2>&1 &
  wm_pid=$!
  # The manager is up once it names its check window on the root window; a command started
  # before would have its first windows shown unmanaged.
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "with-xvfb: openbox did not start" >&2
    cat "$fifo_dir/wm.log" >&2 || true
    exit 1
  fi
fi
"$@"
