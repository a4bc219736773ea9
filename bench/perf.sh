#!/bin/sh
# Starts the real game with a private data and runtime folder and prints one table:
# first visible frame (the first with a pixel that is not black), main menu ready (drawn
# and taking input), memory at the menu, CPU, frames a second, the slowest frame and the
# 99th percentile of the frames' times at the menu, what went
# to textures (a texture read from a file goes to the driver when first drawn), the draw
# calls and the pixels drawn per frame; on x11, the same in a level of each location: the
# museum's first level reached by synthetic clicks (xdotool) through the main menu's
# Quest and the story's three pages, the other locations' first levels by moving the
# player's quest save on to them (perf_questsave, built with the game) and continuing the
# quest. The player exists before the first start, so no name box stands over the menu.
# Any place not reached, or a helper missing, ends the script with a message and status 1.
#   bench/perf.sh [build/game] [x11|offscreen]
# x11 (the default) runs under xvfb-run; offscreen uses the headless video driver, which
# takes no input: it measures the main menu alone.
# PERF_WINDOW sets the seconds each screen is measured (10); PERF_TRACE=1 prints the
# draw trace of one frame of each screen measured and of the screens passed on the way
# (the main menu, the story's pages, each location's shop and map); PERF_LEVELS=0
# measures the menu only; PERF_PLACES lists the other locations measured after the museum
# as name:level ("jungle:6 valley:12 door:20 treasury:30", empty for none);
# PERF_QUESTSAVE names the helper; PERF_SIZE sets the window's size (640x480, 800x600 or
# 1024x768; x11 only); PERF_TIMEOUT the seconds the game may take to reach a place (120).
# A level is measured from the moment it takes input (the game marks it among its frame
# statistics); its start, from the click on the map's Play (the museum's: on the story's
# last page) to that moment, is measured apart: its longest interval and the most CPU the
# game's thread took in one interval (the slow-frame lines, which tell every interval over
# 33 ms or 10 ms of that CPU). PERF_HICCUPS=1 stands in for a busy machine: in each level the game is
# stopped for 150 ms every 2 s from 1 s after it takes input to the end of its window;
# the game counts the intervals a stop fell in apart, so the slowest frame is the longest
# interval between two swaps outside the stops. PERF_MAP_SECONDS sets the seconds spent
# on the map before its Play (5; 1 leaves it as a quick player does). PERF_STDERR names a
# file that keeps the game's standard error of every start (its slow-frame lines).
# The whole measure runs twice, with the device's frame keeping on and then off
# (PLATFORM_FRAME_KEEPING=0: every draw issued as asked); PERF_KEEPING=1 or 0 runs only
# the one.
set -eu
if [ -z "${PERF_KEEPING:-}" ]; then
    echo "== frame keeping on"
    PERF_KEEPING=1 "$0" "$@"
    echo
    echo "== frame keeping off"
    PERF_KEEPING=0 exec "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
game=$(cd "${1:-build/game}" && pwd)
route=${2:-x11}
settle=${PERF_SETTLE:-4}
window=${PERF_WINDOW:-10}
timeout=${PERF_TIMEOUT:-120}
hiccups=${PERF_HICCUPS:-0}
map_seconds=${PERF_MAP_SECONDS:-5}
places=${PERF_PLACES-jungle:6 valley:12 door:20 treasury:30}
size=${PERF_SIZE:-640x480}
width=${size%x*}
height=${size#*x}
questsave=${PERF_QUESTSAVE:-$game/../bench/perf_questsave}
[ -x "$questsave" ] || [ -n "${PERF_QUESTSAVE:-}" ] || questsave=$here/../build/bench/perf_questsave

fail() {
    echo "perf.sh: $*" >&2
    exit 1
}

case $route in
x11) levels=${PERF_LEVELS:-1} ;;
offscreen)
    levels=${PERF_LEVELS:-0}
    [ "$levels" = 0 ] || fail "the offscreen route takes no input: it measures the main menu alone (PERF_LEVELS=0)" ;;
*) fail "unknown route '$route' (x11 or offscreen)" ;;
esac
[ -x "$game/orblight" ] || fail "no game in $game (cmake --build build --target orblight)"
if [ "$levels" = 1 ]; then
    command -v xdotool >/dev/null || fail "xdotool is needed to click into the levels (apt-get install xdotool), or PERF_LEVELS=0"
    if [ -n "$places" ] && [ ! -x "$questsave" ]; then
        fail "perf_questsave not found at $questsave: build it (cmake --build build --target perf_questsave; the test command builds it), set PERF_QUESTSAVE, or PERF_PLACES= for the museum alone"
    fi
fi

if [ "$route" = x11 ] && [ -z "${PERF_INNER:-}" ]; then
    command -v xvfb-run >/dev/null || fail "xvfb-run is missing (apt-get install xvfb)"
    # A window is offered only in sizes smaller than the desktop.
    PERF_INNER=1 PERF_HICCUPS=$hiccups PERF_MAP_SECONDS=$map_seconds PERF_STDERR=${PERF_STDERR:-} exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$game" x11
fi

pid=""
work=$(mktemp -d)
trap 'stop_game; rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/run"
chmod 700 "$work/run"

now_ms() { date +%s%3N; }
field() { awk -v k="$1:" '$1 == k { print int($2 / 1024) }' "/proc/$pid/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
user_folder="$work/data/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR"
log="$user_folder/Objects.log"
player="$user_folder/Players/Player"
options="$user_folder/Data/Config/Options.ini"
# A player's folder is all a player is: the game takes the first one it finds.
mkdir -p "$player" "$(dirname "$options")"
printf '[Settings]\nWidth=%s\nHeight=%s\n' "$width" "$height" >"$options"

# Waits until a line holding the text is in the file (the log or standard error) and
# sets waited to the milliseconds since the game started; fails when the game ends first
# or the time runs out, naming the place it did not reach.
await() {
    deadline=$(($(now_ms) + timeout * 1000))
    while ! grep -Fqs -- "$2" "$1"; do
        kill -0 "$pid" 2>/dev/null || { tail -n 20 "$work/stderr" >&2; fail "the game ended before $3"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "$3 not reached within $timeout s (no \"$2\")"
        sleep 0.02
    done
    waited=$(($(now_ms) - start))
}

# Starts the game and waits for the main menu to take input; sets visible and ready (ms
# from the start) and win (the window, on x11).
start_game() {
    rm -f "$log"
    cd "$game"
    if [ "$route" = offscreen ]; then export SDL_VIDEODRIVER=offscreen; unset DISPLAY; fi
    start=$(now_ms)
    XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" SDL_AUDIODRIVER=dummy PLATFORM_MSGBOX=stderr \
        PLATFORM_STATS=1 PLATFORM_FRAME_KEEPING="$PERF_KEEPING" ./orblight 2>"$work/stderr" &
    pid=$!
    await "$work/stderr" "first visible frame" "the first visible frame"
    visible=$waited
    await "$log" "Main menu takes input." "the main menu"
    ready=$waited
    win=""
    if [ "$levels" = 1 ]; then
        win=$(xdotool search --pid "$pid" 2>/dev/null | tail -1)
        [ -n "$win" ] || fail "the game's window was not found"
    fi
}

stop_game() {
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    [ -z "${PERF_STDERR:-}" ] || cat "$work/stderr" >>"$PERF_STDERR"
}

# Clicks at a place given in a 640 x 480 window's pixels.
click() {
    xdotool mousemove --window "$win" $(($1 * width / 640)) $(($2 * height / 480)) sleep 0.2 click 1
    sleep "$3"
}

# Waits for level $1 to take input (the place named $2): the game's mark of that moment
# among its frame statistics, from which the level is measured (from_line).
await_level() {
    await "$work/stderr" ": Level $1 takes input." "$2 (level $1)"
    from_line=$(grep -n "Statistics mark at .*: Level $1 takes input" "$work/stderr" | tail -1 | cut -d: -f1)
    start_lines=$(sed -n "$((play_line + 1)),$((from_line - 1))p" "$work/stderr")
    start_slowest=$(longest_interval "$start_lines")
    start_cpu=$(most_cpu "$start_lines")
}

# Clicks the button that starts a level (at x y), noting the line of standard error its
# start's measure begins after.
click_play() {
    play_line=$(wc -l <"$work/stderr")
    click "$1" "$2" 0
}

# The longest of the intervals in the frame-time lines among the lines given (ms).
longest_interval() {
    echo "$1" | grep "^Frame times" | awk '{ for (i = 4; i <= NF; i++) if ($i + 0 > m) m = $i + 0 } END { print m + 0 }'
}

# The most CPU the game's thread took in one interval among the slow-frame lines given (ms).
most_cpu() {
    echo "$1" | grep "^Slow frame" | sed 's/.*on a CPU \([0-9.]*\) ms.*/\1/' |
        awk '{ if ($1 + 0 > m) m = $1 + 0 } END { print m + 0 }'
}

# The window's wait; with PERF_HICCUPS=1 in a level, the game stopped for 150 ms every
# 2 s from its first second on.
wait_window() {
    if [ "$hiccups" != 1 ] || [ "$1" = menu ]; then
        sleep "$window"
        return
    fi
    end=$(($(now_ms) + window * 1000))
    sleep 1
    while [ "$(now_ms)" -lt $((end - 150)) ]; do
        kill -STOP "$pid"; sleep 0.15; kill -CONT "$pid"
        [ "$(now_ms)" -lt $((end - 1850)) ] || break
        sleep 1.85
    done
    rest=$((end - $(now_ms)))
    [ "$rest" -le 0 ] || sleep "$(awk -v r="$rest" 'BEGIN { print r / 1000 }')"
}

# With PERF_TRACE set, prints the draw trace of one frame of the screen on show.
trace() {
    [ -n "${PERF_TRACE:-}" ] || return 0
    n=$(grep -c "Draw trace" "$work/stderr" || true)
    kill -USR1 "$pid"
    # A traced frame draws each draw on its own and measures it: a slow frame takes a while.
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        sleep 1
        [ "$(grep -c "Draw trace" "$work/stderr" || true)" -gt "$n" ] && break
    done
    sleep 1
    echo "== draw trace: $1"
    grep "Draw trace" "$work/stderr" | tail -n +"$((n + 1))"
}

# The table of screens: a row per screen measured. A new column goes into the format, the
# heading and measure()'s row.
row_format='%-10s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n'
rows=""

# Measures the screen on show over the window, from line from_line of standard error on
# (a level: the mark of its taking input; else the lines there are now): sets cpu (% of a
# core), fps, draws, pixels (screens a frame), the slowest frame and the 99th percentile
# of the frames' times (ms, from one swap to the next, all the work between them counted;
# the intervals a PERF_HICCUPS stop fell in left out), the most CPU of the game's thread
# in one interval, renewals (GL contexts renewed in the window) and mem (VmRSS in MiB as
# it starts) and adds the screen's row, a level's with its start's figures (await_level);
# with PERF_TRACE set, prints one frame's draw trace first (a level's after its window: a
# traced frame is a slow one).
measure() {
    [ -z "$win" ] || xdotool mousemove --window "$win" 2 2 2>/dev/null || true
    [ -n "${from_line:-}" ] || trace "$1"
    mem=$(field VmRSS)
    t0=$(cpu_ticks); w0=$(now_ms)
    [ -n "${from_line:-}" ] || from_line=$(($(wc -l <"$work/stderr") + 1))
    wait_window "$1"
    t1=$(cpu_ticks); w1=$(now_ms)
    cpu=$(( (t1 - t0) * 1000 * 100 / hz / (w1 - w0) ))
    since=$(tail -n +"$from_line" "$work/stderr")
    [ -z "$from_line" ] || trace "$1"
    from_line=""
    renewals=$(echo "$since" | grep -c "^Renewing the GL context" || true)
    lines=$(echo "$since" | grep "fps" | head -"$window")
    fps=$(echo "$lines" | awk '{ s += $5; n++ } END { if (n) printf "%.1f", s / n }')
    draws=$(echo "$lines" | awk '{ s += $7; n++ } END { if (n) printf "%.1f", s / n }')
    pixels=$(echo "$lines" | awk '{ s += $21; n++ } END { if (n) printf "%.2f", s / n }')
    times=$(echo "$since" | grep "^Frame times" | head -"$window" |
        awk '{ for (i = 4; i <= NF; i++) print $i }' | sort -n)
    slowest=$(echo "$times" | awk 'NF { m = $1 } END { print (m == "" ? "?" : m) }')
    window_cpu=$(most_cpu "$since")
    p99=$(echo "$times" | awk 'NF { t[n++] = $1 } END { if (n) { k = int(n * 0.99); if (k >= n) k = n - 1; print t[k] } else print "?" }')
    # CPU per frame in milliseconds: the share of a core over the frames drawn.
    frame_ms=$(awk -v c="$cpu" -v f="${fps:-0}" 'BEGIN { if (f > 0) printf "%.1f", c * 10 / f; else print "?" }')
    rows="$rows$(printf "$row_format" "$1" "$frame_ms" "$cpu" "${fps:-?}" "$slowest" "$p99" "${draws:-?}" "${pixels:-?}" "$mem" "$renewals" "$window_cpu" \
        "${start_slowest:--}" "${start_cpu:--}")
"
    start_slowest=""; start_cpu=""
}

# The main menu and the museum's first level: a new quest through the story.
start_game
first_visible=$visible
menu_ready=$ready
sleep "$settle"
trace "main menu"
rss=$(field VmRSS); anon=$(field RssAnon); hwm=$(field VmHWM)
measure menu
last=$(grep "fps" "$work/stderr" | tail -1)
textures=$(echo "$last" | awk '{ print $10 }')
uploads=$(echo "$last" | awk '{ print $12 }')
bytes=$(echo "$last" | awk '{ printf "%.1f", $14 / 1048576 }')
fills=$(echo "$last" | awk '{ print $19 }')
level_rss="?"; level_anon="?"
if [ "$levels" = 1 ]; then
    click 320 182 4; trace "story page 1"
    click 320 452 3; trace "story page 2"
    click 320 452 3; trace "story page 3"
    click_play 320 452
    await_level 1 "the museum"
    level_rss=$(field VmRSS); level_anon=$(field RssAnon)
    measure museum
fi
stop_game

# The other locations: the save moved on to the location's first level, the quest
# continued from the main menu and the shop left.
if [ "$levels" = 1 ]; then
    for place in $places; do
        name=${place%%:*}
        level=${place#*:}
        "$questsave" "$player" "$level" || fail "perf_questsave could not move the quest on to level $level ($name)"
        start_game
        sleep "$settle"
        # Quest, Continue, the shop's Done, the map's Play.
        click 320 182 4; click 320 242 5; trace "shop ($name)"
        click 100 444 "$map_seconds"; trace "map ($name)"
        click_play 551 421
        await_level "$level" "$name"
        measure "$name"
        stop_game
    done
fi

printf '%-34s %s\n' "route" "$route ($size)" \
    "first visible frame (ms)" "$first_visible" \
    "main menu ready (ms)" "$menu_ready" \
    "VmRSS at the menu (MiB)" "$rss" \
    "anonymous at the menu (MiB)" "$anon" \
    "peak VmRSS (MiB)" "$hwm" \
    "textures created" "${textures:-?}" \
    "texture uploads" "${uploads:-?}" \
    "bytes uploaded to textures (MiB)" "${bytes:-?}" \
    "textures filled from their file" "${fills:-?}" \
    "VmRSS in a level (MiB)" "$level_rss" \
    "anonymous in a level (MiB)" "$level_anon"
echo
printf "$row_format" "screen" "CPU ms" "CPU %" "fps" "slowest" "p99 ms" "draws" "screens" "VmRSS" "renewals" \
    "most CPU" "start" "start CPU"
printf '%s' "$rows"
echo "(times from the game's start; CPU ms: CPU time per frame drawn; CPU %: of a core;"
echo " slowest, p99 ms: the slowest frame and the 99th percentile of the frames' times, in ms,"
echo " each from one swap to the next (a level's from the moment it takes input$( [ "$hiccups" = 1 ] && echo ", the intervals"
)$( [ "$hiccups" = 1 ] && echo " the 150 ms stops fell in left out"));"
echo " screens: pixels drawn per frame; VmRSS: MiB resident as the screen's measuring starts;"
echo " renewals: GL contexts renewed in the window; most CPU: the most CPU of the game's thread in"
echo " one interval (ms, of those over 33 ms or 10 ms of it); start, start CPU: a level's longest"
echo " interval and most CPU of one, from the click on Play (the museum's: on the story's last page)"
echo " to its taking input)"
