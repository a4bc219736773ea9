#!/bin/sh
# Starts the real game headless with private data and runtime folders and, once it shows
# the main menu, starts a second copy: the copy must say on standard error that the game
# already runs and end with 0, and the running game must hear its request for the window.
# Then SIGTERM must end the running game through its close path (exit 0, the log closed).
#   second_copy.sh <game folder>
set -u
. "$(dirname "$0")/headless_game.sh"
start_game "$work/stderr" &
pid=$!
await_log "Texture  Loading  Destruction."

(start_game "$work/second") >/dev/null
code=$?
echo "second copy: exit $code, said: $(cat "$work/second")"
[ "$code" -eq 0 ] || exit 1
grep -q "already running" "$work/second" || exit 1
await_log "Another copy asked for the window"

kill -TERM "$pid"
await_exit "SIGTERM did not close the game"
code=$?
echo "first copy after SIGTERM: exit $code"
[ "$code" -eq 0 ] || exit 1
check_log_closed
