#!/bin/sh
# Starts the real game headless for the first time, so that it asks for the player's name,
# and sends it SIGINT there (Ctrl-C in the terminal), then in fresh runs SIGQUIT (Ctrl-\)
# and SIGHUP (the terminal closed). Started in the background of this script, the game
# inherits SIGINT and SIGQUIT ignored, as a game started by a launcher script does: each
# signal must still close it through its close path (exit 0, the log closed), and leave
# nothing of it in /tmp, where its runtime folder, too deep for a socket's address, puts
# the socket of its show requests.
#   interrupt.sh <game folder>
set -u
. "$(dirname "$0")/headless_game.sh"
runtime=$(deep_folder "$work") || exit 1
for signal in INT QUIT HUP; do
    rm -rf "$work/data"
    mkdir -p "$work/data"
    start_game "$work/stderr" &
    pid=$!
    # The splash's loading picture leaves the device when the first screen comes: on a
    # first run, the name box.
    await_log "Texture  Loading  Destruction."
    note_held_in_tmp
    sleep 1
    kill -"$signal" "$pid"
    await_exit "SIG$signal did not close the game at the name box"
    code=$?
    echo "after SIG$signal: exit $code"
    [ "$code" -eq 0 ] || exit 1
    check_log_closed
    check_nothing_left_in_tmp "SIG$signal" || exit 1
done
