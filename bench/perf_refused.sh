#!/bin/sh
# Measures the frames of play while the saves a full disk refused are written again, on a
# disk whose every flush takes PERF_SLOW_FLUSH_MS (100) ms (PLATFORM_SLOW_FLUSH_MS), and
# prints a row a run and, with several builds, each build's figures over the first's.
#   bench/perf_refused.sh GAME_FOLDER [GAME_FOLDER ...]     (as root: it mounts a tmpfs)
# Each run starts the game of a build's game folder (build/game) under Xvfb with its user
# folder on a small tmpfs of its own, the quest resumed inside level PERF_LEVEL (6) with no
# gems left to collect and a score that earns a trophy (perf_questsave, PERF_QUESTSAVE or
# this tree's build/bench/perf_questsave). At the main menu the tmpfs is filled (dd), and
# the player's own clicks get every save refused and kept: the quest continued, its level
# won as its board first rests (Trophies.dat, QuestAS2.sav as the autosaves move on,
# Quest.sav, QuestAS1.sav, the level's best results), the Hall of Trophies closed (the
# award, written by the writer thread), the shop left for the map (the quest saved at the
# shop), the next level played and the sound volume changed in its pause menu's options
# (Options.ini). The filler goes (room comes back) while that level is in play, and a
# second volume change saves Options.ini at once, after which the writer thread writes the
# other kept files again, one flush each; Escape resumes play as the pause menu comes back,
# and the game plays on for PERF_WINDOW (3) s. From the game's slow-frame lines
# (PLATFORM_STATS=1; one for every interval over 33 ms) and its frame times, the row tells
# the slowest frame of play in that window and how many frames took over 50 ms, the same
# for the pause menu's frames from the second volume change to the resume (its own write of
# Options.ini: one flush), and when the last file written again landed, in ms after the
# resume (what of the writing play overlapped).
# The builds take turns, PERF_ROUNDS (3) rounds. PERF_TASKSET=<cpus> pins the game to those
# CPUs (taskset -c: "0" leaves it one core, a busy machine); PERF_SHOTS=<folder> keeps a
# picture of the window at some steps; PERF_STDERR=<file> keeps the game's standard error
# of every run. Any step not reached ends the script with a message and status 1.
# A busy machine reaches the same steps: each run's pace is its start's time to the main
# menu over PERF_NOMINAL_START (4) s, at least 1; the pauses that let a screen come
# between two clicks grow with it, and so does each wait for one of the game's marks
# (300 s a pace; before the main menu 600 s). PERF_PACE and PERF_TIMEOUT (s) set them.
#
# PERF_SCENARIO=loss-start measures the start of a loss to the clock instead, where the
# quest goes back to the shop before the level and its save (Quest.sav) is written as the
# time runs out; it needs neither root nor a full disk:
#   PERF_SCENARIO=loss-start bench/perf_refused.sh GAME_FOLDER [GAME_FOLDER ...]
# Each run resumes the quest inside level PERF_LEVEL (6) on a still board (no line breaks
# by itself, so nothing holds the clock) with PERF_SECONDS_LEFT (3) s on the clock
# (perf_questsave) and leaves it alone: the time runs out that long after the level takes
# input (the game's mark among its frame statistics), "TIME IS UP!" shows over the board's
# shuffle and the loss's box comes some 3 s later. From the game's frame times it tells the
# longest interval between two swaps (what the player sees: one picture standing) and how
# many took over 50 ms, among those that ended from 250 ms before the run-out to
# PERF_AFTER (4) s after it; the run fails unless the quest save is again the shop's
# autosave by then. Every round runs each build with flushes not slowed and slowed to
# PERF_SLOW_FLUSH_MS (150) ms, in turns; the tables put the builds side by side, a row a
# round, then the median and the worst of the rounds. PERF_ROUNDS, PERF_TASKSET,
# PERF_STDERR, PERF_SHOTS (a picture at the window's end), PERF_PACE and PERF_TIMEOUT work
# as above.
set -eu
[ $# -ge 1 ] || { echo "usage: [PERF_SCENARIO=loss-start] bench/perf_refused.sh GAME_FOLDER [GAME_FOLDER ...]" >&2; exit 2; }
scenario=${PERF_SCENARIO:-refused}
case $scenario in
refused) flush_ms=${PERF_SLOW_FLUSH_MS:-100} ;;
loss-start) slow_ms=${PERF_SLOW_FLUSH_MS:-150} ;;
*) echo "perf_refused.sh: unknown scenario '$scenario' (refused or loss-start)" >&2; exit 2 ;;
esac
seconds_left=${PERF_SECONDS_LEFT:-3}
after=${PERF_AFTER:-4}
level=${PERF_LEVEL:-6}
window=${PERF_WINDOW:-3}
rounds=${PERF_ROUNDS:-3}
nominal_start=${PERF_NOMINAL_START:-4}

fail() {
    echo "perf_refused.sh: $*" >&2
    exit 1
}

if [ -z "${PERF_INNER:-}" ]; then
    tools="xvfb-run xdotool"
    if [ "$scenario" = refused ]; then
        [ "$(id -u)" = 0 ] || fail "the full disk is a tmpfs this script mounts: run it as root"
        tools="$tools xwd compare"
    fi
    for tool in $tools; do
        command -v $tool >/dev/null || fail "$tool is missing (apt-get install xvfb xdotool x11-apps imagemagick)"
    done
    PERF_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

here=$(cd "$(dirname "$0")" && pwd)
questsave=${PERF_QUESTSAVE:-$here/../build/bench/perf_questsave}
[ -x "$questsave" ] || fail "perf_questsave not found at $questsave: build it (cmake --build build --target programs) or set PERF_QUESTSAVE"
games=""
for folder in "$@"; do
    game=$(cd "$folder" && pwd) || fail "no folder $folder"
    [ -x "$game/orblight" ] || fail "no game in $game (cmake --build build --target programs)"
    games="$games $game"
done

pid=""
work=$(mktemp -d)
data="$work/data"
cleanup() {
    stop_game
    umount "$data" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$data" "$work/run"
chmod 700 "$work/run"

now_ms() { date +%s%3N; }
user_folder="$data/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR"
player="$user_folder/Players/Player"
options="$user_folder/Data/Config/Options.ini"

# The pace of this run (see above) and the limit of each wait, in s.
set_pace() {
    pace=${PERF_PACE:-$(awk -v ms="$1" -v n="$nominal_start" 'BEGIN { p = ms / (n * 1000); printf "%.2f", p < 1 ? 1 : p }')}
    timeout=${PERF_TIMEOUT:-$(awk -v p="$pace" 'BEGIN { printf "%d", 300 * p }')}
}

# Sleeps the seconds given times the pace: a screen's time to come.
pause() {
    sleep "$(awk -v s="$1" -v p="$pace" 'BEGIN { print s * p }')"
}

# Waits until a line holding the text is in the game's standard error; fails when the
# game ends first or the time runs out, naming the step.
await() {
    deadline=$(($(now_ms) + timeout * 1000))
    while ! grep -Fqs -- "$1" "$work/stderr"; do
        kill -0 "$pid" 2>/dev/null || { tail -n 20 "$work/stderr" >&2; fail "the game ended before $2"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "$2 not reached within $timeout s (no \"$1\")"
        sleep 0.02
    done
}

stop_game() {
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    [ -z "${PERF_STDERR:-}" ] || cat "$work/stderr" >>"$PERF_STDERR"
}

# A picture of the window, with PERF_SHOTS set.
shot() {
    [ -n "${PERF_SHOTS:-}" ] || return 0
    mkdir -p "$PERF_SHOTS"
    xwd -id "$win" -silent >"$PERF_SHOTS/$run-$1.xwd" 2>/dev/null || true
}

# Clicks at a place of the 640 x 480 window, then waits the seconds given (times the pace).
click() {
    xdotool mousemove --window "$win" "$1" "$2" sleep 0.1 click 1
    pause "$3"
}

# The sound volume changed in the pause menu's options (Menu, Options, the slider, OK):
# Options.ini is saved. Each change moves the slider to the other end.
volume_changed() {
    click 70 440 1.2
    [ -s "$work/paused.png" ] || title >"$work/paused.png"
    click 320 284 1.2
    if [ "${low:-0}" = 1 ]; then low=0; click 450 150 0.3; else low=1; click 300 150 0.3; fi
    click 320 370 "${1:-1.2}"
}

# The pause menu's title as the window shows it now (PNG on standard output).
title() {
    xwd -id "$win" -silent | convert xwd:- -crop 140x36+250+120 +repage png:-
}

# True while the pause menu stands: its title where it was.
paused() {
    title >"$work/now.png"
    differ=$(compare -metric AE -fuzz 10% "$work/paused.png" "$work/now.png" null: 2>&1 || true)
    [ "${differ%%.*}" -lt 500 ] 2>/dev/null
}


# The figures of the lines of standard error from $1 to $2: the slowest interval between
# two swaps (ms), how many took over 50 ms, and the most one of them waited for the file
# layer's writer thread (ms; "-" from a game that does not tell). The slow-frame lines name
# every interval over 33 ms as it ends; the frame-times lines list each second's intervals
# after it (only those wholly inside are read, as the first may hold frames from before).
figures() {
    sed -n "$1,$2p" "$work/stderr" | awk '
        /^Slow frame:/ {
            t = $3 + 0; if (t > m) m = t; if (t > 50) n++
            if (match($0, /waited for the file writer [0-9.]+/)) {
                told = 1; w = substr($0, RSTART + 27, RLENGTH - 27) + 0; if (w > wm) wm = w
            }
        }
        /^Frame times/ { if (seen++) for (i = 4; i <= NF; i++) if ($i + 0 > m) m = $i + 0 }
        END { printf "%.1f %d %s\n", m, n, (told || !n ? sprintf("%.1f", wm) : "-") }'
}

# Starts the game of the folder $1, its flushes slowed to $flush_ms ms (0: not slowed), and
# waits for the main menu: sets pid, the run's pace and win.
start_game() {
    cd "$1"
    pace=1
    timeout=${PERF_TIMEOUT:-600}
    started=$(now_ms)
    # shellcheck disable=SC2086
    XDG_DATA_HOME="$data" XDG_RUNTIME_DIR="$work/run" SDL_AUDIODRIVER=dummy PLATFORM_MSGBOX=stderr PLATFORM_STATS=1 \
        PLATFORM_SLOW_FLUSH_MS="$flush_ms" ${PERF_TASKSET:+taskset -c "$PERF_TASKSET"} ./orblight 2>"$work/stderr" &
    pid=$!
    await "first visible frame" "the first visible frame"
    deadline=$(($(now_ms) + timeout * 1000))
    until grep -Fqs "Main menu takes input." "$user_folder/Objects.log"; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "the main menu not reached within $timeout s"
        sleep 0.05
    done
    set_pace $(($(now_ms) - started))
    win=$(xdotool search --pid "$pid" 2>/dev/null | tail -1)
    [ -n "$win" ] || fail "the game's window was not found"
}

# One run of the game in the folder $1: sets play (slowest, over 50) and menu (the same).
measure_run() {
    game=$1
    mount -t tmpfs -o size=32m tmpfs "$data"
    rm -f "$work/paused.png"
    mkdir -p "$player" "$(dirname "$options")"
    printf '[Settings]\nWidth=640\nHeight=480\nSoundVolume=0.5\n' >"$options"
    "$questsave" "$player" "$level" 500000 0 || fail "perf_questsave could not write the quest"
    low=0
    start_game "$game"
    pause 2
    # The disk full: the log's lines go too, so the steps are read on standard error.
    dd if=/dev/zero of="$data/filler" bs=64k 2>/dev/null || true
    # Quest, Continue: the level, won as its board first rests (Trophies.dat, QuestAS2.sav,
    # Quest.sav, QuestAS1.sav refused). Its results' Continue, the Hall of Trophies' Back
    # (the award saved by the writer thread, refused too), Continue, the location's picture,
    # the shop's Done and Yes to the stars left: the map (the quest saved at the shop,
    # refused again); Play: the next level.
    click 320 182 4
    click 320 242 0
    await ": Level $level takes input." "level $level"
    pause 6; shot won
    click 425 385 4; shot hall
    click 320 452 5
    click 425 385 5
    click 320 447 5; shot shop
    click 100 444 2
    click 235 335 4; shot map
    click 551 421 0
    await ": Level $((level + 1)) takes input." "level $((level + 1))"
    pause 2
    # Options.ini refused: the volume changed in the pause menu; Resume.
    volume_changed
    click 320 189 1; shot refused
    # Room comes back in play.
    rm -f "$data/filler"
    room=$(now_ms)
    sleep 1
    changed_line=$(($(wc -l <"$work/stderr") + 1))
    volume_changed 0.3
    # Escape resumes as the pause menu comes back: play goes on while the writer thread
    # writes the kept files again.
    resume_line=$(($(wc -l <"$work/stderr") + 1))
    resumed=$(now_ms)
    xdotool key Escape
    sleep 0.5
    ! paused || fail "the pause menu did not close at once"
    sleep "$(awk -v w="$window" 'BEGIN { print w - 0.5 }')"
    end_line=$(wc -l <"$work/stderr")
    shot played
    # Each file was refused and kept (the second autosave and the trophies were never on
    # the disk before), and written again after the room came back: the newest landed when.
    landed=$(cd "$player" && stat -c '%.3Y' Quest.sav QuestAS1.sav QuestAS2.sav Trophies.dat "$options" 2>/dev/null |
        awk -v room="$room" -v r="$resumed" '{ t = $1 * 1000; n++; if (t < room) old++; if (t > m) m = t }
            END { if (n == 5 && !old) printf "%d", m - r }')
    [ -n "$landed" ] || fail "the saves were not all kept and written again once the room came back"
    play=$(figures "$resume_line" "$end_line")
    menu=$(figures "$changed_line" "$((resume_line - 1))")
    stop_game
    cd /
    umount "$data"
}

# Waits until the game's statistics lines have passed the moment $1 of its clock (ms, as
# the lines tell it); fails when the game ends first or the time runs out, naming the step.
await_game_time() {
    deadline=$(($(now_ms) + timeout * 1000))
    until awk -v t="$1" '/^Device statistics: [0-9]/ && $3 + 0 >= t { f = 1 } END { exit !f }' "$work/stderr"; do
        kill -0 "$pid" 2>/dev/null || { tail -n 20 "$work/stderr" >&2; fail "the game ended before $2"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "$2 not reached within $timeout s"
        sleep 0.1
    done
}

# The intervals between two swaps that ended from the moment $1 to $2 of the game's clock
# (ms): the longest (ms) and how many took over 50 ms. A frame-times line lists the
# intervals since the one before it, the last ending at the time of the statistics line
# just above it (or of the mark just below it): each one's end is counted back from there.
window_figures() {
    awk -v from="$1" -v to="$2" '
        function take(t,    i) {
            for (i = n; i >= 1; i--) {
                if (t >= from && t <= to) { if (v[i] > m) m = v[i]; if (v[i] > 50) over++ }
                t -= v[i]
            }
            n = 0
        }
        /^Frame times/ {
            n = 0
            for (i = 4; i <= NF; i++) v[++n] = $i + 0
            if (stats != "") take(stats)
            stats = ""
            next
        }
        /^Statistics mark at [0-9]/ { if (n) take($4 + 0) }
        { n = 0; stats = "" }
        /^Device statistics: [0-9]/ { stats = $3 + 0 }
        END { printf "%.1f %d\n", m, over }' "$work/stderr"
}

# One run of the loss start with the game of the folder $1, its flushes slowed to
# $flush_ms ms (0: not slowed): sets loss (the longest interval, the intervals over 50 ms).
measure_loss_start() {
    rm -rf "$data"
    mkdir -p "$player" "$(dirname "$options")"
    printf '[Settings]\nWidth=640\nHeight=480\n' >"$options"
    "$questsave" "$player" "$level" 0 5 "$seconds_left" || fail "perf_questsave could not write the quest"
    start_game "$1"
    pause 2
    # Quest, Continue: the level resumed, left alone until its clock runs out.
    click 320 182 4
    click 320 242 0
    await ": Level $level takes input." "level $level"
    input=$(sed -n "s/^Statistics mark at \([0-9]*\) ms: Level $level takes input\..*/\1/p" "$work/stderr" | tail -1)
    run_out=$(awk -v t="$input" -v s="$seconds_left" 'BEGIN { printf "%d", t + s * 1000 }')
    to=$(awk -v t="$run_out" -v a="$after" 'BEGIN { printf "%d", t + a * 1000 }')
    await_game_time "$to" "the loss's box ($after s after the run-out)"
    shot box
    # The loss took the quest back to the shop before the level: the quest save, written
    # inside the level, is that shop's autosave again.
    cmp -s "$player/Quest.sav" "$player/QuestAS1.sav" ||
        fail "the quest save is not back at the shop before level $level $after s after the clock ran out (no loss to the clock?)"
    loss=$(window_figures $((run_out - 250)) "$to")
    stop_game
    cd /
}

# The loss start's tables, one for each flush setting: the builds side by side, a row a
# round, then the median and the worst of the rounds.
loss_tables() {
    for flush_ms in 0 "$slow_ms"; do
        echo
        if [ "$flush_ms" = 0 ]; then echo "== flushes not slowed"; else echo "== flushes slowed to $flush_ms ms"; fi
        awk -v f="$flush_ms" -v builds="$builds" -v rounds="$rounds" '
            function middle(a, k,    i, j, x, s) {
                for (i = 1; i <= k; i++) s[i] = a[i]
                for (i = 2; i <= k; i++) { x = s[i]; for (j = i - 1; j >= 1 && s[j] > x; j--) s[j + 1] = s[j]; s[j + 1] = x }
                return s[int((k + 1) / 2)]
            }
            $1 == f { longest[$3, $2] = $4; over[$3, $2] = $5 }
            END {
                printf "%-7s", "round"
                for (b = 1; b <= builds; b++) printf " %11s %7s", b ": longest", ">50 ms"
                print ""
                for (r = 1; r <= rounds; r++) {
                    printf "%-7s", r
                    for (b = 1; b <= builds; b++) printf " %11.1f %7d", longest[r, b], over[r, b]
                    print ""
                }
                for (row = 1; row <= 2; row++) {
                    printf "%-7s", row == 1 ? "median" : "worst"
                    for (b = 1; b <= builds; b++) {
                        split("", l); split("", o); wl = 0; wo = 0
                        for (r = 1; r <= rounds; r++) {
                            l[r] = longest[r, b]; o[r] = over[r, b]
                            if (l[r] > wl) wl = l[r]; if (o[r] > wo) wo = o[r]
                        }
                        if (row == 1) printf " %11.1f %7d", middle(l, rounds), middle(o, rounds)
                        else printf " %11.1f %7d", wl, wo
                    }
                    print ""
                }
            }' "$work/results"
    done
    echo "(longest: the longest interval between two swaps in ms, >50 ms: the intervals over 50 ms,"
    echo " of those that ended from 250 ms before the clock ran out ($seconds_left s after level $level took"
    echo " input) to $after s after it: \"TIME IS UP!\", the loss's pause and the coming of its box)"
}

if [ "$scenario" = loss-start ]; then
    builds=0
    for game in $games; do
        builds=$((builds + 1))
        echo "build $builds: $game"
    done
    : >"$work/results"
    round=1
    while [ "$round" -le "$rounds" ]; do
        for flush_ms in 0 "$slow_ms"; do
            b=1
            for game in $games; do
                run="$round-$flush_ms-$b"
                measure_loss_start "$game"
                echo "$flush_ms $b $round $loss" >>"$work/results"
                if [ "$flush_ms" = 0 ]; then flushes="not slowed"; else flushes="slowed to $flush_ms ms"; fi
                echo "round $round, flushes $flushes, build $b: longest $(echo "$loss" | cut -d' ' -f1) ms," \
                    "$(echo "$loss" | cut -d' ' -f2) over 50 ms" >&2
                [ "$pace" = 1.00 ] || [ "$pace" = 1 ] || echo "  (a slow start: pauses and waits at $pace times their length)" >&2
                b=$((b + 1))
            done
        done
        round=$((round + 1))
    done
    loss_tables
    exit 0
fi

row='%-6s %-34s %8s %8s %8s %8s %8s %8s %8s\n'
printf "$row" round game "play max" "play >50" "writer" "menu max" "menu >50" "writer" "landed"
results="$work/results"
: >"$results"
round=1
while [ "$round" -le "$rounds" ]; do
    for game in $games; do
        run="$round-$(basename "$(dirname "$game")")"
        measure_run "$game"
        printf "$row" "$round" "$game" $play $menu "$landed"
        [ "$pace" = 1.00 ] || [ "$pace" = 1 ] || echo "       (a slow start: pauses and waits at $pace times their length)"
        echo "$game $play $menu" >>"$results"
    done
    round=$((round + 1))
done

# Each build's worst round and the sum of frames over 50 ms, over the first build's.
echo
summary='%-41s %8s %8s %8s %8s %8s %8s\n'
printf "$summary" game "play max" "play >50" "writer" "menu max" "menu >50" "writer"
first=""
for game in $games; do
    set -- $(awk -v g="$game" '
        function most(a, b) { return (a == "-" || b == "-") ? "-" : (a + 0 > b + 0 ? a : b) }
        $1 == g { if ($2 > pm) pm = $2; pn += $3; pw = most(pw, $4); if ($5 > mm) mm = $5; mn += $6; mw = most(mw, $7) }
        END { printf "%.1f %d %s %.1f %d %s", pm, pn, pw, mm, mn, mw }' "$results")
    printf "$summary" "$game" "$@"
    if [ -z "$first" ]; then
        first="$1 $2 $4 $5"
    else
        set -- $first "$1" "$2" "$4" "$5"
        awk -v a="$1" -v b="$2" -v c="$3" -v d="$4" -v e="$5" -v f="$6" -v g="$7" -v h="$8" '
            function ratio(x, y) { return y ? sprintf("%.2f", x / y) : x " against 0" }
            BEGIN { printf "  over the first: play: slowest frame %s, frames over 50 ms %s; menu: slowest %s, over 50 ms %s\n",
                ratio(e, a), ratio(f, b), ratio(g, c), ratio(h, d) }'
    fi
done
echo "(play: from the resume after the second volume change, the writer writing the kept files"
echo " again, for $window s; menu: the pause menu's frames from that change to the resume;"
echo " max: the slowest interval between two swaps in ms, >50: intervals over 50 ms, writer: the"
echo " most one slow frame waited for the file writer in ms (- : the game does not tell); the"
echo " summary takes the worst round and the sum over the rounds; flushes slowed to $flush_ms ms;"
echo " landed: when the last file written again landed, in ms after the resume)"
