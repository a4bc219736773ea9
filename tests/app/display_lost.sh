#!/bin/sh
# Starts the real game on a private X server and, once the main menu is up, ends the X
# server under it, then in a second run has another client destroy the game's window
# (xdotool; left out where it is not installed): each time the game must end with status
# 0 without a crash or a sanitizer report, write no file into its working folder, leave
# the player's files as a close through SIGTERM leaves them, and leave nothing of it in
# /tmp, where its runtime folder, too deep for a socket's address, puts the socket of its
# show requests (the close through SIGTERM too). Skipped (77) where Xvfb is not installed.
#   display_lost.sh <game folder>
set -u
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 77; }
. "$(dirname "$0")/headless_game.sh"
xpid=""
trap 'kill $pid $xpid 2>/dev/null; rm -rf "$work"' EXIT

# The game runs in a folder of links to the game folder's entries, so that a file it
# writes where it stands shows up there.
mkdir -p "$work/game"
for entry in "$game"/*; do ln -s "$entry" "$work/game/"; done
ls -A "$work/game" >"$work/before"

# One run: $1 names it, $2 ends it ("display", "window" or "close"); returns the game's
# exit code.
run() {
    mkdir -p "$work/$1/data"
    runtime=$(deep_folder "$work/$1") || exit 1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/$1/display" 2>/dev/null &
    xpid=$!
    waited=0
    until [ -s "$work/$1/display" ]; do
        [ "$waited" -ge 300 ] && { echo "Xvfb did not start"; exit 1; }
        sleep 0.1
        waited=$((waited + 1))
    done
    display=:$(cat "$work/$1/display")
    (cd "$work/game" && exec env DISPLAY="$display" XDG_DATA_HOME="$work/$1/data" XDG_RUNTIME_DIR="$runtime" \
        SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy PLATFORM_MSGBOX=stderr ./orblight 2>"$work/$1/stderr") &
    pid=$!
    await_log "Texture  Loading  Destruction." "$work/$1/data"
    note_held_in_tmp
    sleep 1
    case $2 in
    display) kill -TERM "$xpid" ;;
    window) DISPLAY="$display" xdotool search --pid "$pid" | while read -r window; do
        DISPLAY="$display" xdotool windowclose "$window"
    done ;;
    *) kill -TERM "$pid" ;;
    esac
    wait "$pid"
    code=$?
    pid=""
    kill -TERM "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    xpid=""
    echo "$1: exit $code"
    return "$code"
}

run closed close || { echo "a close through SIGTERM failed"; exit 1; }
check_nothing_left_in_tmp closed || exit 1
(cd "$work/closed/data" && find . -type f ! -name Objects.log | sort) >"$work/closed.files"
fail=0

# Checks the run named $1, which ended with status $2.
check() {
    cat "$work/$1/stderr"
    [ "$2" -lt 128 ] || { echo "$1: the game died of signal $(($2 - 128))"; fail=1; }
    [ "$2" -ge 128 ] || [ "$2" -eq 0 ] || { echo "$1: the game ended with status $2"; fail=1; }
    if grep -q "Sanitizer\|runtime error" "$work/$1/stderr"; then
        echo "$1: a sanitizer report"
        fail=1
    fi
    check_nothing_left_in_tmp "$1" || fail=1
    ls -A "$work/game" >"$work/after"
    if ! cmp -s "$work/before" "$work/after"; then
        echo "$1: stray files in the working folder:"
        diff "$work/before" "$work/after"
        fail=1
    fi
    (cd "$work/$1/data" && find . -type f ! -name Objects.log | sort) >"$work/$1.files"
    if ! cmp -s "$work/closed.files" "$work/$1.files"; then
        echo "$1: the player's files differ from those of a close:"
        diff "$work/closed.files" "$work/$1.files"
        fail=1
    fi
    tail -n 2 "$work/$1"/data/*/*/Objects.log
}

run lost display
check lost $?
if command -v xdotool >/dev/null 2>&1; then
    run taken window
    check taken $?
else
    echo "xdotool is not installed: the window destroyed by another client is left out"
fi
exit "$fail"
