#!/bin/sh
# Runs a whole-program script as a launcher that holds a lock in /tmp runs what it starts:
# under flock, the lock's file open in the script and in every game it starts. The file
# stays after the game; the script must not take it for one the game left in /tmp.
#   launcher_lock.sh <script> <game folder>
set -u
lock=$(mktemp /tmp/launcher-XXXXXX.lock) || exit 1
flock "$lock" sh "$1" "$2"
code=$?
rm -f "$lock"
exit "$code"
