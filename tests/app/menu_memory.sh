#!/bin/sh
# Starts the real game headless with private data and runtime folders, lets it reach the
# main menu and fails when its peak resident memory or its anonymous memory at the menu
# passes its bound (MiB). A guard against memory that grows without bound and against
# copies kept of what the driver or the disk already holds; bench/perf.sh gives the
# exact figures.
#   menu_memory.sh <game folder> <peak bound in MiB> [<anonymous bound in MiB>]
set -u
bound=$2
anonBound=${3:-}
. "$(dirname "$0")/headless_game.sh"
start_game "$work/stderr" &
pid=$!
# The menu is up once start-up has released its loading screen; then a few frames more.
await_log "Texture  Loading  Destruction."
sleep 2
mib() { awk -v k="$1:" '$1 == k { print int($2 / 1024) }' "/proc/$pid/status"; }
peak=$(mib VmHWM)
anon=$(mib RssAnon)
echo "peak resident memory at the main menu: $peak MiB (bound $bound MiB)"
echo "anonymous memory at the main menu: $anon MiB${anonBound:+ (bound $anonBound MiB)}"
[ "$peak" -le "$bound" ] && { [ -z "$anonBound" ] || [ "$anon" -le "$anonBound" ]; }
