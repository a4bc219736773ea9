#!/bin/sh
# Starts the real game headless with private data and runtime folders, the runtime folder
# too deep for a socket's address (the show requests go through a socket in /tmp), and,
# once it shows the main menu, starts a second copy: the copy must say on standard error
# that the game already runs and end with 0, and the running game must hear its request
# for the window. Then SIGTERM must end the running game through its close path (exit 0,
# the log closed), leaving nothing of it in /tmp.
#   second_copy.sh <game folder>
set -u
. "$(dirname "$0")/headless_game.sh"
runtime=$(deep_folder "$work") || exit 1
start_game "$work/stderr" &
pid=$!
await_log "Texture  Loading  Destruction."
note_held_in_tmp

(start_game "$work/second") >/dev/null
code=$?
echo "second copy: exit $code, said: $(cat "$work/second")"
[ "$code" -eq 0 ] || exit 1
grep -q "already running" "$work/second" || exit 1
# A request that did not get through: the copy named the reason on its standard error.
grep -q "its window comes to the front" "$work/second" ||
    { echo "the request for the window did not reach the game: $(grep -v "already running" "$work/second")"; exit 1; }
await_log "Another copy asked for the window"

kill -TERM "$pid"
await_exit "SIGTERM did not close the game"
code=$?
echo "first copy after SIGTERM: exit $code"
[ "$code" -eq 0 ] || exit 1
check_log_closed
check_nothing_left_in_tmp "SIGTERM" || exit 1
