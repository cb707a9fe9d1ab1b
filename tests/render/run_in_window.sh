#!/bin/sh
# Runs one scenario in the window from an empty data directory; exit 77 (skipped) when no
# display of any kind opens. The sound library's own probe never reaches the error output (a
# machine without a sound card gets one log line instead).
#   run_in_window.sh TOURGUIDE SCRIPT WORK_DIR [OPTIONS...]
set -u
tourguide=$1 script=$2 work=$3
shift 3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$tourguide" --script "$script" --data-dir "$work/data" "$@" >out.txt 2>err.txt
status=$?
cat out.txt err.txt
if [ "$status" -ne 0 ] && grep -q "cannot open a window" err.txt; then
  echo "no display opens here: skipped"
  exit 77
fi
if grep -q "^ALSA lib" err.txt; then
  echo "the sound probe wrote to the error output"
  exit 1
fi
exit "$status"
