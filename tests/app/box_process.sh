#!/bin/sh
# Starts the real game on a private X server, under a window manager (openbox) where one is
# installed, its boxes shown as a player sees them (no PLATFORM_MSGBOX), with a player whose trophies cannot be
# read, so that a box comes at the start, and follows the processes that show the box:
# - the box's process is named as the game, and no process shows the box's text in its
#   arguments;
# - the box's process killed while the box is up: the box comes back (a new process), the
#   game takes no answer it was not given, nothing of the first box's processes is left 1 s
#   later, and the player's Enter on the new box lets the game go on;
# - started with SIGCHLD ignored (a launching shell's `trap '' CHLD`), the box's process
#   killed: the box comes back all the same;
# - a box moved away, then its process killed: the screen where it stood shows the game's
#   window again, not the box's pixels (read from a dump of the root window);
# - three box's processes killed, the box is shown in the game's own process: the process
#   SDL shows it in killed, the box comes back and no answer is taken; a SIGTERM then ends
#   the game within 5 s, its log closed;
# - started with SIGCHLD blocked (a launcher's blocked set, kept across exec), three box's
#   processes killed and then the process SDL shows the box in: the box comes back and no
#   answer is taken; started with SIGTERM blocked, a SIGTERM at the box ends the game;
# - the game killed 0 to 100 ms after its box's process started, or while that process is
#   stopped: nothing of the box's processes is left 1 s later;
# - with no OpenGL to load, a SIGTERM at the box that says so ends the game at once;
# - every fork refused (the library named, preloaded), the box is shown in the game's own
#   process with no process of its own: a SIGTERM ends the game within 5 s, its log closed;
# - the X server killed at the box in the game's own process (three box's processes killed,
#   SDL's box a fork of the game): the game alone saves and ends, once, within 1 s.
# Processes are followed by their ids and by the process group of the box's process.
# Skipped (77) where Xvfb, xdotool, the X utilities or python3 are not installed.
#   box_process.sh <game folder> <library that refuses every fork>
set -u
for tool in Xvfb xdotool xwininfo; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
refusedFork=$2
[ -f "$refusedFork" ] || { echo "$refusedFork is not built"; exit 1; }
. "$(dirname "$0")/headless_game.sh"
xpid=""
wmpid=""
trap 'kill -KILL $pid 2>/dev/null; kill $wmpid $xpid 2>/dev/null; rm -rf "$work"' EXIT

start_x_server
if command -v openbox >/dev/null 2>&1; then
    start_window_manager
fi

fail=0
user="$work/data/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR"
text="This player's trophies could not be read"

# Starts the game afresh, whose start shows the box; further arguments go to env.
start_with_a_box() {
    rm -rf "$work/data"
    mkdir -p "$user/Players/Player"
    printf 'not a trophy file' >"$user/Players/Player/Trophies.dat"
    env -u PLATFORM_MSGBOX XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" SDL_VIDEODRIVER=x11 \
        SDL_AUDIODRIVER=dummy "$@" ./orblight 2>"$work/stderr" &
    pid=$!
}

# The game's child process (the box's), "" while it has none.
box_child() { ps -o pid= --ppid "$pid" 2>/dev/null | awk 'NR == 1 { print $1 }'; }

# Waits (up to a minute, by the clock: each look takes longer than its pause) for a box's
# process other than $1; fails when the game ends first.
await_box_child() {
    until=$(($(date +%s) + 60))
    while :; do
        child=$(box_child)
        [ -n "$child" ] && [ "$child" != "${1:-}" ] && return 0
        if [ "$(date +%s)" -ge "$until" ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "no box process came"
            cat "$work/stderr"
            exit 1
        fi
        sleep 0.01
    done
}

# Every process of the process group $1 and every process named after it that is still
# alive (zombies are gone: only their exit status is left).
left_over() {
    group=$1
    shift
    ps -eo pid=,pgid=,stat= | awk -v g="$group" -v named=" $* " '
        $3 !~ /^Z/ && ($2 == g || index(named, " " $1 " ")) { print $1 }'
}

# The box's process and what it started (SDL shows its X11 box from a process of its own).
box_processes() { echo "$1" $(ps -o pid= --ppid "$1" 2>/dev/null); }

# Fails saying $1 when anything of the box's processes (the further arguments, the first
# the leader of their group) is alive.
check_none_left() {
    label=$1
    shift
    left=$(left_over "$1" "$@")
    [ -z "$left" ] && return 0
    echo "$label: left alive: $(ps -o pid=,ppid=,pgid=,stat=,args= -p "$(echo $left | tr ' ' ',')")"
    fail=1
}

# The box's process killed: the box comes back, the first one's processes are gone, and the
# player's answer is the one taken.
start_with_a_box
await_box_child
await_box_window "Error!"
# (The pattern is not its own text: grep's arguments are in the list too.)
if ps -eo args= | grep -q "[t]rophies could not be read"; then
    echo "the box's text shows in a process's arguments"
    fail=1
fi
name=$(ps -o comm= -p "$child")
[ "$name" = orblight ] || { echo "the box's process is named \"$name\", not as the game"; fail=1; }
first=$(box_processes "$child")
echo "the box's processes: $first"
kill -KILL "$child"
sleep 1
check_none_left "the box's process killed" $first
await_box_child "$child"
await_box_window "Error!"
echo "the box came back in process $child"
if grep -q "$text" "$work/stderr"; then
    echo "the game took an answer nobody gave"
    fail=1
fi
xdotool windowfocus --sync "$box" key Return
await_log "Main menu takes input."
grep -q "$text" "$work/stderr" && { echo "the player's answer was not the one taken"; fail=1; }
kill -TERM "$pid"
await_exit "the game did not end after SIGTERM" 100

# Started with SIGCHLD ignored (a launching shell's `trap '' CHLD`, kept across exec): the
# box's process killed, the box comes back all the same.
if env --ignore-signal=CHLD true 2>/dev/null; then
    start_with_a_box env --ignore-signal=CHLD
    await_box_child
    await_box_window "Error!"
    echo "started with SIGCHLD ignored: the box's process $child killed"
    kill -KILL "$child"
    await_box_child "$child"
    await_box_window "Error!"
    echo "started with SIGCHLD ignored: the box came back in process $child"
    kill -TERM "$pid"
    await_exit "the game started with SIGCHLD ignored did not end after SIGTERM" 100
else
    echo "env cannot start a program with SIGCHLD ignored: that start is left out"
fi

# Five points across the inside of the window $1, at its place on the screen.
points_in() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF }
        END { for (i = 1; i <= 5; i++) printf "%d,%d ", x + w * i / 6, y + h * i / 6 }'
}

# Fails saying $1 when the screen at the points $3... still shows the colours $2 had there.
check_repainted() {
    label=$1
    shift
    was=$1
    shift
    now=$(screen_pixels "$@")
    [ "$now" != "$was" ] && return 0
    echo "$label: the screen still shows the box's pixels ($now)"
    fail=1
}

# Kills the box's process $child once its box captioned $1 is on screen, and waits until
# the process is gone and the X server has let its box go (the next box may take the same
# window number: the window itself cannot tell them apart).
kill_the_box() {
    await_box_window "$1"
    kill -KILL "$child"
    while [ -n "$(ps -o stat= -p "$child" | grep -v Z)" ]; do
        sleep 0.05
    done
    sleep 0.3
}

# Sends SIGTERM at the box standing at $1 (as the messages name it): the game ends within
# 5 s through its way out, exit 0, its log closed.
stop_at_the_box() {
    kill -TERM "$pid"
    await_exit "the game was still running 5 s after SIGTERM at $1" 50
    code=$?
    echo "SIGTERM at $1: exit $code after $waited tenths of a second"
    [ "$code" -eq 0 ] || fail=1
    check_log_closed
}

# Kills the box captioned $1 in three processes of its own: the box is then shown in the
# game's own process, from a process SDL forks for it ($child).
kill_to_the_games_own_box() {
    for start in 1 2 3; do
        kill_the_box "$1"
        await_box_child "$child"
    done
}

# A box moved off the place it stood, then killed: the game's window shows its frame again
# wherever the box stood, while the next box is up (no compositor keeps what a window hid).
# Three box processes killed: the box is SDL's, in the game's own process. The process SDL
# shows it in killed too: the box comes back, no answer taken; a SIGTERM then ends the game
# within 5 s through its way out.
command -v xwd >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1 || { echo "xwd or python3 is not installed"; exit 77; }
start_with_a_box
await_box_child
await_box_window "Error!"
sleep 0.5
first=$(points_in "$box")
firstColours=$(screen_pixels $first)
xdotool windowmove --sync "$box" 0 0
sleep 0.5
check_repainted "a box moved away" "$firstColours" $first
moved=$(points_in "$box")
movedColours=$(screen_pixels $moved)
kill_the_box "Error!"
await_box_child "$child"
await_box_window "Error!"
sleep 0.5
check_repainted "a box gone, another up" "$movedColours" $moved

for start in 2 3; do
    kill_the_box "Error!"
    await_box_child "$child"
done
case $(ps -o args= -p "$child") in
*--orblight-message-box*) echo "a fourth box process started after three were killed"; fail=1 ;;
esac
kill_the_box "Error!"
await_box_child "$child"
await_box_window "Error!"
echo "the box in the game's own process came back in process $child"
grep -q "$text" "$work/stderr" && { echo "the game took an answer nobody gave at its own box"; fail=1; }
stop_at_the_box "the box in the game's own process"

# Started by a launcher that left SIGCHLD blocked: the end of the process SDL shows the box
# in, killed, is still heard; the box comes back rather than taken for an answer.
if env --block-signal=CHLD true 2>/dev/null; then
    start_with_a_box env --block-signal=CHLD
    await_box_child
    kill_to_the_games_own_box "Error!"
    kill_the_box "Error!"
    await_box_child "$child"
    await_box_window "Error!"
    echo "started with SIGCHLD blocked: the box in the game's own process came back in process $child"
    grep -q "$text" "$work/stderr" && { echo "started with SIGCHLD blocked: the game took an answer nobody gave"; fail=1; }
    stop_at_the_box "the box in the game's own process, started with SIGCHLD blocked"

    # Started with SIGTERM blocked, a SIGTERM at the box ends the game all the same.
    start_with_a_box env --block-signal=TERM
    await_box_child
    await_box_window "Error!"
    stop_at_the_box "the box, started with SIGTERM blocked"
else
    echo "env cannot start a program with a signal blocked: those starts are left out"
fi

# The game killed while its box starts, at several moments of the start.
for delay in 0 0.01 0.03 0.06 0.1 stopped; do
    start_with_a_box
    await_box_child
    if [ "$delay" = stopped ]; then
        await_box_window "Error!"
        kill -STOP "$child"
    else
        sleep "$delay"
    fi
    started=$(box_processes "$child")
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    pid=""
    sleep 1
    check_none_left "the game killed $delay s after its box's process started" $started
    [ -n "$(box_window "Error!")" ] && { echo "the box outlived the game killed after $delay s"; fail=1; }
done

# No OpenGL: the box that says so, and a SIGTERM that ends the game at once.
start_with_a_box SDL_OPENGL_LIBRARY="$work/no-such-library.so"
await_box_child
await_box_window "The Orblight of Quillacor"
started=$(box_processes "$child")
kill -TERM "$pid"
await_exit "the game was still running 5 s after SIGTERM at the box for a missing OpenGL" 50
code=$?
echo "SIGTERM at the box for a missing OpenGL: exit $code"
[ "$code" -eq 100 ] || fail=1
sleep 1
check_none_left "SIGTERM at the box for a missing OpenGL" $started

# Every fork refused: the game starts no process for its box, nor SDL one for its own, which
# it shows in the game's own process. A SIGTERM ends the game there too, through its way out.
start_with_a_box LD_PRELOAD="$refusedFork"
await_box_window "Error!"
[ -n "$(box_child)" ] && { echo "a box's process started with every fork refused"; fail=1; }
stop_at_the_box "a box with no process of its own"

# The X server killed at the box in the game's own process, which SDL shows from a fork of
# the game: the game alone saves and ends for it, once, within 1 s. Last: the X server goes.
start_with_a_box
await_box_child
kill_to_the_games_own_box "Error!"
await_box_window "Error!"
kill -TERM "$xpid"
await_exit "the game was still running 1 s after the display's loss at a box in its own process" 10
code=$?
ends=$(grep -c "End of log" "$user/Objects.log")
echo "the display lost at the box in the game's own process: exit $code, \"End of log\" $ends time(s)"
[ "$code" -eq 0 ] && [ "$ends" -eq 1 ] || fail=1
exit "$fail"
