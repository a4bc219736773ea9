#!/bin/sh
# Starts the real game on a private X server where no window manager runs, in an 800 x 600
# window saved in its options, and switches to full screen in Options (Full screen, OK):
# - either the window covers the screen, and the options say full screen, or the game
#   went back to its window with the log line that says so, and the options say window
#   (SDL reports success once it has asked for full screen, and without a window manager
#   nobody acts on the asking: the window stayed 800 x 600 with the picture of a
#   1024 x 768 one in it, its top rows cut and every click off by as many);
# - one click where the main menu's Exit shows ends the game.
# Skipped (77) where Xvfb or xdotool is not installed.
#   no_window_manager.sh <game folder>
set -u
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
. "$(dirname "$0")/headless_game.sh"
xpid=""
trap 'kill $pid $xpid 2>/dev/null; rm -rf "$work"' EXIT

start_x_server

user="$work/data/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR"
options="$user/Data/Config/Options.ini"
mkdir -p "$user/Players/Player" "$user/Data/Config"
printf '[Settings]\nWidth=800\nHeight=600\n' >"$options"
env XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    PLATFORM_MSGBOX=stderr ./orblight 2>"$work/stderr" &
pid=$!
await_log "Main menu takes input."
sleep 1
win=$(xdotool search --pid "$pid" 2>/dev/null | tail -1)
[ -n "$win" ] || { echo "the game's window was not found"; exit 1; }

# The window's place and size as the X server has it (X, Y, WIDTH, HEIGHT).
geometry() { eval "$(xdotool getwindowgeometry --shell "$win")"; }
# A click at a point of the 1024 x 768 picture, shown scaled and centred in the window.
click() {
    geometry
    scale=$(( WIDTH * 768 < HEIGHT * 1024 ? WIDTH * 1000 / 1024 : HEIGHT * 1000 / 768 ))
    xdotool mousemove --window "$win" $(( (WIDTH - 1024 * scale / 1000) / 2 + $1 * scale / 1000 )) \
        $(( (HEIGHT - 768 * scale / 1000) / 2 + $2 * scale / 1000 )) click 1
}

geometry
[ "$WIDTH" -eq 800 ] && [ "$HEIGHT" -eq 600 ] || { echo "the window opened ${WIDTH}x$HEIGHT"; exit 1; }
# Options, then Full screen ticked, then OK.
click 512 439
sleep 2
click 297 398
sleep 1
click 512 593
await_log "Device Reset. Now"
sleep 1

fail=0
geometry
log=$(cat "$user"/Objects.log)
echo "after Full screen: window ${WIDTH}x$HEIGHT at $X,$Y; options $(grep FullScreen "$options")"
if [ "$X" -le 0 ] && [ "$Y" -le 0 ] && [ $((X + WIDTH)) -ge 1024 ] && [ $((Y + HEIGHT)) -ge 768 ]; then
    echo "$log" | grep -q "Device Reset. Now Fullscreen" || { echo "the log does not say full screen"; fail=1; }
    grep -q "^FullScreen=1" "$options" || { echo "full screen was not saved"; fail=1; }
elif echo "$log" | grep -q "Full screen is not available here, playing in a window."; then
    echo "$log" | grep "Device Reset. Now" | tail -n 1 | grep -q "Windowed" || { echo "the last reset is no window"; fail=1; }
    grep -q "^FullScreen=0" "$options" || { echo "the window was not saved"; fail=1; }
else
    echo "full screen neither covers the screen nor fell back to a window"
    fail=1
fi

# Exit, at (512, 662) of the picture.
click 512 662
if ! await_exit "the click on Exit did not reach it"; then
    echo "the game ended with a failure"
    fail=1
fi
exit "$fail"
