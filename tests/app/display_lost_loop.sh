#!/bin/sh
# Ends the X server under the real game at its main menu, again and again (at a random
# moment up to three seconds after the menu is up), and counts how each game ended: with
# status 0 and its log closed, still running 30 s after the display went (then killed),
# by a signal, or with another status; then prints the times from the display's end to
# the game's end. A script to run by hand, not a timed test. Status 1 when any game did
# not end cleanly.
#   display_lost_loop.sh <game folder> [runs (50)]
set -u
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 77; }
runs=${2:-50}
. "$(dirname "$0")/headless_game.sh"
xpid=""
trap 'kill $pid $xpid 2>/dev/null; rm -rf "$work"' EXIT

now_ms() { date +%s%3N; }
clean=0; hung=0; signalled=0; other=0
: >"$work/times"
i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    run="$work/$i"
    mkdir -p "$run/data" "$run/run"
    chmod 700 "$run/run"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$run/display" 2>/dev/null &
    xpid=$!
    waited=0
    until [ -s "$run/display" ]; do
        [ "$waited" -ge 300 ] && { echo "Xvfb did not start"; exit 1; }
        sleep 0.1
        waited=$((waited + 1))
    done
    env DISPLAY=":$(cat "$run/display")" XDG_DATA_HOME="$run/data" XDG_RUNTIME_DIR="$run/run" SDL_VIDEODRIVER=x11 \
        SDL_AUDIODRIVER=dummy PLATFORM_MSGBOX=stderr ./orblight 2>"$run/stderr" &
    pid=$!
    await_log "Texture  Loading  Destruction." "$run/data"
    sleep "$(awk -v s="$i$$" 'BEGIN { srand(s); printf "%.2f", rand() * 3 }')"
    lost=$(now_ms)
    kill -TERM "$xpid"
    waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 300 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "run $i: still running 30 s after the display went; its threads:"
        for task in /proc/"$pid"/task/*; do echo "  $(cat "$task/comm") $(cat "$task/wchan")"; done
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null
        hung=$((hung + 1))
    else
        wait "$pid"
        code=$?
        echo "$(($(now_ms) - lost))" >>"$work/times"
        last=$(tail -n 1 "$run"/data/*/*/Objects.log)
        if [ "$code" -ge 128 ]; then
            echo "run $i: ended by signal $((code - 128)); the log ends: $last"
            signalled=$((signalled + 1))
        elif [ "$code" -ne 0 ] || [ "$last" != " End of log" ]; then
            echo "run $i: exit $code; the log ends: $last"
            other=$((other + 1))
        else
            clean=$((clean + 1))
        fi
    fi
    pid=""
    wait "$xpid" 2>/dev/null
    xpid=""
    rm -rf "$run"
done
echo "$runs displays lost: $clean ended cleanly, $hung still running after 30 s, $signalled ended by a signal," \
    "$other with another status or an open log"
sort -n "$work/times" | awk '{ t[NR] = $1 }
    END { if (NR) printf "from the end of the display to the end of the game (ms): min %d, median %d, max %d\n",
                         t[1], t[int((NR + 1) / 2)], t[NR] }'
[ "$clean" -eq "$runs" ]
