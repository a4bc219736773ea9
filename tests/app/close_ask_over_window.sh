#!/bin/sh
# Starts the real game on a private X server under a window manager (openbox), its boxes
# shown as a player sees them (no PLATFORM_MSGBOX), on a disk that refuses every write once
# the main menu is up (a small tmpfs filled up, where the script runs as root; else the
# options' folder made one the game may not write in), and changes an option there, which
# the disk refuses (its box answered OK); then closes the game both ways a player does (the
# main menu's Exit, the close box):
# - the close's ask stands over the game's picture, and asked again after a Retry that
#   could not write the options, the game's window around it shows that same picture, not
#   a black window (the screen read from dumps of the root window around each ask);
# - the ask's Cancel then ends the game, which leaves nothing of it in /tmp, where its
#   runtime folder, too deep for a socket's address, puts the socket of its show requests.
# Skipped (77) where Xvfb, openbox, xdotool, the X utilities or python3 are not installed,
# or where root may not mount a tmpfs.
#   close_ask_over_window.sh <game folder>
set -u
for tool in Xvfb openbox xdotool xwininfo xwd python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
. "$(dirname "$0")/headless_game.sh"
xpid=""
wmpid=""
trap 'kill -KILL $pid 2>/dev/null; kill $wmpid $xpid 2>/dev/null; umount -l "$work/data" 2>/dev/null;
      chmod -R u+w "$work"; rm -rf "$work"' EXIT

# Root writes into any folder: its disk is a tmpfs, mounted afresh for each close.
full=0
if [ "$(id -u)" = 0 ]; then
    mount -t tmpfs -o size=64m tmpfs "$work/data" || { echo "root may not mount a tmpfs here"; exit 77; }
    full=1
fi

start_x_server
start_window_manager
runtime=$(deep_folder "$work") || exit 1

user="$work/data/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR"
fail=0

# Makes the disk refuse every write from now on.
refuse_writes() {
    if [ "$full" = 1 ]; then
        dd if=/dev/zero of="$work/data/filler" bs=64k 2>/dev/null
    else
        chmod a-w "$user/Data/Config"
    fi
}

# A click at a point of the 1024 x 768 picture, shown scaled and centred in the window.
click() {
    eval "$(xdotool getwindowgeometry --shell "$win")"
    scale=$((WIDTH * 768 < HEIGHT * 1024 ? WIDTH * 1000 / 1024 : HEIGHT * 1000 / 768))
    xdotool mousemove --window "$win" $(((WIDTH - 1024 * scale / 1000) / 2 + $1 * scale / 1000)) \
        $(((HEIGHT - 768 * scale / 1000) / 2 + $2 * scale / 1000)) click 1
}

# Waits for the box captioned $1 on screen (sets $box), and a second more for the game to
# show its window again around it.
await_box_and_window() {
    await_box_window "$1"
    sleep 1
}

# Waits (up to a minute) until the game has said $1, on standard error or in its log.
await_said() {
    waited=0
    until grep -qs "$1" "$work/stderr" "$user/Objects.log"; do
        [ "$waited" -ge 600 ] && { echo "the game never said: $1"; cat "$work/stderr"; exit 1; }
        sleep 0.1
        waited=$((waited + 1))
    done
}

# Points of the game's window $1 around the box $2: a grid over the window, but where the
# box and its frame stand.
points_around() {
    { xwininfo -id "$1"; xwininfo -id "$2"; } | awk 'BEGIN { n = 0 }
        /Absolute upper-left X/ { x[n] = $NF } /Absolute upper-left Y/ { y[n] = $NF }
        /Width:/ { w[n] = $NF } /Height:/ { h[n++] = $NF }
        END {
            for (i = 1; i < 8; i++)
                for (j = 1; j < 6; j++) {
                    px = x[0] + int(w[0] * i / 8); py = y[0] + int(h[0] * j / 6)
                    if (px < x[1] - 20 || px > x[1] + w[1] + 20 || py < y[1] - 40 || py > y[1] + h[1] + 20)
                        printf "%d,%d ", px, py
                }
        }'
}

# The game in an 800 x 600 window at its main menu, the disk refusing writes, the options
# changed (Options, the sound's slider, OK) and the box that says they were not saved
# answered.
start_with_the_options_refused() {
    if [ "$full" = 1 ]; then
        umount "$work/data" && mount -t tmpfs -o size=64m tmpfs "$work/data" || exit 1
    else
        chmod -R u+w "$work/data" && rm -rf "$work/data"/*
    fi
    mkdir -p "$user/Players/Player" "$user/Data/Config"
    printf '[Settings]\nWidth=800\nHeight=600\n' >"$user/Data/Config/Options.ini"
    env -u PLATFORM_MSGBOX XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$runtime" SDL_VIDEODRIVER=x11 \
        SDL_AUDIODRIVER=dummy ./orblight 2>"$work/stderr" &
    pid=$!
    await_log "Main menu takes input."
    note_held_in_tmp
    sleep 1
    win=$(xdotool search --pid "$pid" --name 'Orblight' 2>/dev/null | head -1)
    [ -n "$win" ] || { echo "the game's window was not found"; exit 1; }
    refuse_writes
    click 512 439
    sleep 2
    click 461 265
    sleep 0.5
    click 512 618
    await_box_and_window "Error!"
    xdotool windowfocus --sync "$box" key Return
    sleep 2
}

for way in Exit "the close box"; do
    start_with_the_options_refused
    if [ "$way" = Exit ]; then
        click 512 660
    else
        xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
    fi
    await_box_and_window "Not saved"
    around=$(points_around "$win" "$box")
    first=$(screen_pixels $around)
    xdotool windowfocus --sync "$box" key Return
    await_said "The player asks to save again"
    await_box_and_window "Not saved"
    again=$(screen_pixels $around)
    echo "$way: around the first ask: $first"
    if [ "$again" != "$first" ] || [ -z "$(echo "$first" | tr -d '0 ')" ]; then
        echo "$way: around the ask after a Retry: $again: not the game's picture"
        fail=1
    fi
    xdotool windowfocus --sync "$box" key Escape
    await_exit "$way: the game did not end at the ask's Cancel"
    code=$?
    [ "$code" -eq 0 ] || { echo "$way: the game ended with $code"; fail=1; }
    check_nothing_left_in_tmp "$way" || fail=1
done
exit "$fail"
