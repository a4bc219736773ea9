#!/bin/sh
# Starts the real game on a private X server under a window manager (openbox), its boxes
# shown as a player sees them (no PLATFORM_MSGBOX), with a player whose trophies cannot be
# read, so that a box comes at the start:
# - the box stands over the game's window (transient for it, inside its bounds);
# - a SIGTERM while the box is up ends the game within 5 s, as the box's OK would (exit 0,
#   the log closed), the box gone with it and its text on standard error.
# Skipped (77) where Xvfb, openbox, xdotool or the X utilities are not installed.
#   box_over_window.sh <game folder>
set -u
for tool in Xvfb openbox xdotool xprop xwininfo; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
. "$(dirname "$0")/headless_game.sh"
xpid=""
wmpid=""
trap 'kill -KILL $pid 2>/dev/null; kill $wmpid $xpid 2>/dev/null; rm -rf "$work"' EXIT

start_x_server
start_window_manager

user="$work/data/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR"
mkdir -p "$user/Players/Player"
printf 'not a trophy file' >"$user/Players/Player/Trophies.dat"
env -u PLATFORM_MSGBOX XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" SDL_VIDEODRIVER=x11 \
    SDL_AUDIODRIVER=dummy ./orblight 2>"$work/stderr" &
pid=$!

box=""
waited=0
until [ -n "$box" ]; do
    [ "$waited" -ge 600 ] && { echo "no box came"; cat "$work/stderr"; exit 1; }
    kill -0 "$pid" 2>/dev/null || { echo "the game ended before its box"; cat "$work/stderr"; exit 1; }
    sleep 0.1
    waited=$((waited + 1))
    box=$(xwininfo -root -tree | awk '/"Error!":/ { print $1; exit }')
done
sleep 1
win=$(xdotool search --pid "$pid" --name 'Orblight' 2>/dev/null | head -1)
[ -n "$win" ] || { echo "the game's window was not found"; exit 1; }

fail=0
owner=$(xprop -id "$box" WM_TRANSIENT_FOR | awk '{ print $NF }')
if [ -z "$owner" ] || [ "$((owner))" -ne "$win" ]; then
    echo "the box is not transient for the game's window (WM_TRANSIENT_FOR $owner)"
    fail=1
fi
place() { xwininfo -id "$1" | awk -v k="$2" '$0 ~ k { print $NF }'; }
bx=$(place "$box" "Absolute upper-left X"); by=$(place "$box" "Absolute upper-left Y")
wx=$(place "$win" "Absolute upper-left X"); wy=$(place "$win" "Absolute upper-left Y")
ww=$(place "$win" "Width"); wh=$(place "$win" "Height")
echo "box at $bx,$by; the game's window ${ww}x${wh} at $wx,$wy"
if [ "$bx" -lt "$wx" ] || [ "$by" -lt "$wy" ] || [ "$bx" -ge $((wx + ww)) ] || [ "$by" -ge $((wy + wh)) ]; then
    echo "the box does not stand over the game's window"
    fail=1
fi

kill -TERM "$pid"
await_exit "the game was still running 5 s after SIGTERM with its box up" 50
code=$?
echo "SIGTERM with the box up: exit $code after $waited tenths of a second"
[ "$code" -eq 0 ] || fail=1
sleep 0.5
if xwininfo -root -tree | grep -q '"Error!":'; then
    echo "the box outlived the game"
    fail=1
fi
grep -q "Error!: This player's trophies could not be read" "$work/stderr" || { echo "the box's text is not on standard error"; fail=1; }
check_log_closed
exit "$fail"
