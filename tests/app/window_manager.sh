#!/bin/sh
# Starts the real game on a private X server under a window manager (openbox), with a
# player made before the start and a 1024 x 768 window saved in its options, on a desktop
# of that size:
# - the window, its title bar and borders included, stays inside the desktop;
# - after a click in another window has taken the focus, one click on the main menu's
#   Exit (the click that also brings the window back to the front) ends the game.
# Skipped (77) where Xvfb, openbox, xdotool or the X utilities are not installed.
#   window_manager.sh <game folder>
set -u
for tool in Xvfb openbox xdotool xprop xwininfo xmessage; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
. "$(dirname "$0")/headless_game.sh"
xpid=""
wmpid=""
other=""
trap 'kill $pid $other $wmpid $xpid 2>/dev/null; rm -rf "$work"' EXIT

start_x_server
start_window_manager

user="$work/data/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR"
mkdir -p "$user/Players/Player" "$user/Data/Config"
printf '[Settings]\nWidth=1024\nHeight=768\n' >"$user/Data/Config/Options.ini"
env XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    PLATFORM_MSGBOX=stderr ./orblight 2>"$work/stderr" &
pid=$!
await_log "Main menu takes input."
sleep 1
win=$(xdotool search --pid "$pid" 2>/dev/null | tail -1)
[ -n "$win" ] || { echo "the game's window was not found"; exit 1; }

fail=0
# The client's place and size, and the frame the window manager put around it.
geometry() { xwininfo -id "$win" | awk -v k="$1" '$0 ~ k { print $NF }'; }
X=$(geometry "Absolute upper-left X"); Y=$(geometry "Absolute upper-left Y")
WIDTH=$(geometry "Width"); HEIGHT=$(geometry "Height")
set -- $(xprop -id "$win" _NET_FRAME_EXTENTS | tr -dc '0-9 ')
left=${1:-0}; right=${2:-0}; top=${3:-0}; bottom=${4:-0}
echo "window ${WIDTH}x${HEIGHT} at ${X},${Y}; frame left $left right $right top $top bottom $bottom"
if [ $((X - left)) -lt 0 ] || [ $((Y - top)) -lt 0 ] || [ $((X + WIDTH + right)) -gt 1024 ] ||
    [ $((Y + HEIGHT + bottom)) -gt 768 ]; then
    echo "the window leaves the desktop"
    fail=1
fi

# Another window in the desktop's corner takes the focus with a click; then one click on
# Exit, at (512, 660) of the 1024 x 768 picture.
xmessage -geometry 160x40-0-0 elsewhere &
other=$!
sleep 1
xdotool mousemove 1000 750 click 1
sleep 1
active=$(xprop -root _NET_ACTIVE_WINDOW | tr -dc '0-9a-fx ' | awk '{ print $NF }')
[ "$((active))" -ne "$win" ] || { echo "the other window did not take the focus"; exit 1; }
xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT * 660 / 768)) click 1
await_exit "the first click after the focus came back was lost" 100
code=$?
echo "the game ended after one click on Exit: exit $code"
[ "$code" -eq 0 ] || fail=1
exit "$fail"
