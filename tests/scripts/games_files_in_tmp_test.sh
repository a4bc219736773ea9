#!/bin/sh
# The test command's check of /tmp (scripts/games_files_in_tmp.sh): a game's socket that a
# running program is bound to and a lock it has open are not left behind, whoever runs
# them; the same files with nobody behind them (a killed game's) are, each named.
#   games_files_in_tmp_test.sh <scripts/games_files_in_tmp.sh>
set -u
check=$1
work=$(mktemp -d)
files="/tmp/OrblightLeftCheck-$$"
holders=""
trap 'kill $holders 2>/dev/null; rm -rf "$work"; rm -f "$files"-*' EXIT
# What was there before: a leftover of an earlier run is not this check's.
bash "$check" >"$work/before"

# Binds a datagram socket at $1 and, with $2 "hold", stays until killed.
bind_socket() {
    exec python3 -c '
import socket, sys, time
bound = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
bound.bind(sys.argv[1])
while sys.argv[2] == "hold":
    time.sleep(1)
' "$1" "$2"
}
# Waits (up to 10 s) for the file $1.
await_file() {
    waited=0
    until [ -e "$1" ]; do
        [ "$waited" -ge 100 ] && { echo "no $1"; exit 1; }
        sleep 0.1
        waited=$((waited + 1))
    done
}

(bind_socket "$files-live.show" hold) >/dev/null &
holders="$holders $!"
(exec sleep 600) 9>>"$files-live.lock" >/dev/null &
holders="$holders $!"
await_file "$files-live.show"
await_file "$files-live.lock"
bash "$check" --left-since "$work/before" >"$work/said" || { echo "live files taken for left ones:"; cat "$work/said"; exit 1; }

(bind_socket "$files-stale.show" end)
touch "$files-stale.lock"
bash "$check" --left-since "$work/before" >"$work/said" && { echo "the stale files passed the check"; exit 1; }
cat "$work/said"
for file in "$files-stale.show" "$files-stale.lock"; do
    grep -qx "$file" "$work/said" || { echo "not named: $file"; exit 1; }
done
if grep -q "$files-live" "$work/said"; then
    echo "a live file named"
    exit 1
fi
echo "the check passes the live files and names the stale ones"
