#!/bin/sh
# Runs a command on a private X server with a window manager (Xvfb + openbox), as a person's
# desktop would run the window; exits 77 (skipped) when Xvfb is not installed.
#   with_x.sh COMMAND [ARGS...]
set -u
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed: skipped"; exit 77; }
dir=$(mktemp -d)
trap 'kill $wm $xvfb 2>/dev/null; rm -rf "$dir"' EXIT INT TERM
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
wm=
i=0
while [ ! -s "$dir/display" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
[ -s "$dir/display" ] || { echo "Xvfb did not start"; exit 1; }
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
SDL_VIDEODRIVER=x11
export SDL_VIDEODRIVER
if command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  i=0
  while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" &&
    [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
fi
"$@"
