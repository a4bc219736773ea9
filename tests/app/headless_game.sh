# Sourced by the whole-program scripts that start the real game: a private work folder
# with the data and runtime folders the game writes to and a home for all the script
# starts, the headless start and the waits on its log and its end. The sourcing script
# then stands in the game folder.
#   . headless_game.sh <game folder>
# Sets $work (removed at exit), $game (the game folder, absolute) and $runtime (the
# game's runtime folder); $pid names the running game, ended at exit (end_game).
game=$(cd "$1" && pwd) || exit 1
work=$(mktemp -d)
pid=""
# Ends the game still running, through its way out where it takes SIGTERM within 5 s
# (a game killed leaves its lock and socket behind), else by SIGKILL.
end_game() {
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null
    ended=0
    while [ "$ended" -lt 50 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        ended=$((ended + 1))
    done
    kill -KILL "$pid" 2>/dev/null
}
trap 'end_game; rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/run" "$work/home"
chmod 700 "$work/run"
runtime="$work/run"
# Whatever the script starts (the game, the X server, the window manager, the GL driver
# with its shader cache) has a home in the work folder: nothing lands in the real one.
HOME="$work/home"
XDG_DATA_HOME="$work/data"
XDG_CONFIG_HOME="$work/home/.config"
XDG_CACHE_HOME="$work/home/.cache"
XDG_STATE_HOME="$work/home/.local/state"
export HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME
cd "$game" || exit 1

# Runs the game headless with the private folders, its standard error into $1; meant
# to be started in the background (then $! is the game) or in a subshell.
start_game() {
    exec env -u DISPLAY XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$runtime" SDL_VIDEODRIVER=offscreen \
        SDL_AUDIODRIVER=dummy PLATFORM_MSGBOX=stderr ./orblight 2>"$1"
}

# Makes a private folder below $1 whose path is 110 characters long (longer where $1 is
# that long already) and prints it: as the game's runtime folder it is too deep for a
# socket's address (108 bytes), so that the game's show requests go through a socket in
# /tmp, which it must remove however it ends (check_nothing_left_in_tmp).
deep_folder() {
    folder="$1/r"
    while [ ${#folder} -lt 110 ]; do folder="${folder}r"; done
    mkdir -p "$folder" && chmod 700 "$folder" && echo "$folder"
}

# The names the game gives its files in /tmp itself (platform/win32/system.cpp): its lock,
# where no runtime folder is, and the socket of its show requests, beside the lock or
# under a hash of the runtime folder's path where that is too deep for a socket.
games_tmp_files="^/tmp/OrblightCopyCheckMutex32545-$(id -u)(\\.lock|\\.show|-[0-9a-f]{16}\\.show)\$"

# The files of the game in /tmp itself that the running game ($pid) holds, one a line: its
# lock if it has it open there and the socket it listens on there. Read from /proc, so
# that no other program's file in /tmp is taken for the game's, nor one it inherited
# open from whatever started it (a launcher's lock).
held_in_tmp() {
    for fd in /proc/"$pid"/fd/*; do
        target=$(readlink "$fd") || continue
        case $target in
        socket:*)
            inode=${target#socket:?}
            awk -v inode="${inode%?}" '$7 == inode { print $8 }' /proc/net/unix ;;
        *) echo "$target" ;;
        esac
    done | grep -E "$games_tmp_files" | sort -u
}

# Notes, while the game runs at a deep runtime folder, what it holds in /tmp ($held):
# at least the socket of its show requests, or the check at its end would prove nothing.
note_held_in_tmp() {
    held=$(held_in_tmp)
    echo "the game holds in /tmp: $held"
    [ -n "$held" ] || { echo "the game holds no socket in /tmp"; exit 1; }
}

# Fails, naming the game's way out $1, when anything it held in /tmp is still there.
check_nothing_left_in_tmp() {
    left=""
    for file in $held; do
        [ -e "$file" ] && left="$left $file"
    done
    [ -z "$left" ] || { echo "$1: the game left in /tmp:$left"; return 1; }
}

# Starts a private X server with a 1024 x 768 screen and exports its DISPLAY; sets $xpid
# (the caller kills it at exit). Fails when the server has not started within 30 s.
start_x_server() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xpid=$!
    waited=0
    until [ -s "$work/display" ]; do
        [ "$waited" -ge 300 ] && { echo "Xvfb did not start"; exit 1; }
        sleep 0.1
        waited=$((waited + 1))
    done
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
}

# The colours (rrggbb) of the screen at the points x,y given, from a dump of the root window
# (xwd, python3).
screen_pixels() {
    xwd -root -silent | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
h = struct.unpack(">25I", data[:100])
start, lsb = h[0] + h[19] * 12, h[7] == 0
for point in sys.argv[1:]:
    x, y = map(int, point.split(","))
    at = start + y * h[12] + x * h[11] // 8
    print("%06x" % (struct.unpack("<I" if lsb else ">I", data[at:at + 4])[0] & 0xFFFFFF))
' "$@" | tr '\n' ' '
}

# Starts openbox on the private X server and gives it a second to take the screen; sets
# $wmpid (the caller kills it at exit).
start_window_manager() {
    openbox >/dev/null 2>&1 &
    wmpid=$!
    sleep 1
}

# Waits (up to two minutes) for a line in the log of the game below $2 ($work/data when
# left out); fails, showing the game's standard error, when the game ends first.
await_log() {
    waited=0
    until grep -qs "$1" "${2:-$work/data}"/*/*/Objects.log; do
        if [ "$waited" -ge 1200 ] || { [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; }; then
            echo "the log never said: $1"
            cat "$work/stderr" 2>/dev/null
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

# Waits for the game to end and returns its exit code; fails saying $1 when it has not
# ended within $2 tenths of a second (a minute when left out). Leaves $waited at the
# tenths it waited.
await_exit() {
    waited=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$waited" -ge "${2:-600}" ]; then
            echo "$1"
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$pid"
    code=$?
    pid=""
    return "$code"
}

# Fails unless the log below $work/data ends with its closing line.
check_log_closed() {
    tail -n 1 "$work"/data/*/*/Objects.log | grep -q "End of log" || { echo "the log was not closed"; exit 1; }
}

# The X window of the box captioned $1, "" while there is none.
box_window() { xwininfo -root -tree | awk -v c="\"$1\":" 'index($0, c) { print $1; exit }'; }

# Waits (up to a minute) for the box captioned $1 on screen; sets $box.
await_box_window() {
    waited=0
    until box=$(box_window "$1") && [ -n "$box" ]; do
        [ "$waited" -ge 600 ] && { echo "no box \"$1\" came on screen"; cat "$work/stderr"; exit 1; }
        sleep 0.1
        waited=$((waited + 1))
    done
}
