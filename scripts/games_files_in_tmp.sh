#!/usr/bin/env bash
# What the game puts in /tmp itself (no TMPDIR moves it) is named after it: its lock where
# no runtime folder is, the socket of its show requests where none is or the runtime
# folder is too deep for a socket's address. Lists those files of this user, one a line;
# with --left-since, the test command's check at its end: it fails, naming them, when
# files of the game are there that were not in the list given (taken before the tests)
# and that no running program holds. A game still running (another checkout's, another
# program's) holds its own: its socket is bound (/proc/net/unix names it) and its lock
# open (a /proc/<pid>/fd link names it); a killed game's stay with nobody behind them.
#   scripts/games_files_in_tmp.sh [--left-since <list of the files before>]
set -eu

games_files() {
  find /tmp -mindepth 1 -maxdepth 1 -name 'Orblight*' -user "$(id -u)" 2>/dev/null | sort
}

# The files of the game that a running program holds: sockets bound, files open.
held_files() {
  awk 'NR > 1 && $8 ~ /^\/tmp\/Orblight/ { print $8 }' /proc/net/unix
  find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -lname '/tmp/Orblight*' -printf '%l\n' 2>/dev/null || true
}

if [ "${1:-}" != --left-since ]; then
  games_files
  exit 0
fi
before=$(cat "$2")
left=$(comm -13 <(echo "$before") <(games_files) | comm -23 - <(held_files | sort -u))
if [ -n "$left" ]; then
  echo "The tests' games left files in /tmp, which every way out of the game removes:"
  echo "$left" | head -n 50
  exit 1
fi
