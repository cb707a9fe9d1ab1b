#!/bin/sh
# Runs one scenario in the window from an empty data directory; exit 77 (skipped) when no
# display of any kind opens.
#   run_in_window.sh TOURGUIDE SCRIPT WORK_DIR
set -u
rm -rf "$3" && mkdir -p "$3" && cd "$3" || exit 1
"$1" --script "$2" --data-dir "$3/data" >out.txt 2>err.txt
status=$?
cat out.txt err.txt
if [ "$status" -ne 0 ] && grep -q "cannot open a window" err.txt; then
  echo "no display opens here: skipped"
  exit 77
fi
exit "$status"
