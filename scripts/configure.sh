#!/usr/bin/env bash
# Configures a build folder (build/ when none is named) as ./run.sh and the test command
# both build the game: one configure line for both, so that ./run.sh after ./test.sh (or
# the other way round) goes on with the same build. The files of each library and test
# executable are compiled a few at a time in one unit (the test command also compiles
# every file on its own, see scripts/compile_alone.py); line tables are all the debug
# information a backtrace needs. Further arguments go to cmake after the common ones.
# A folder configured with the same line already is left as it is: its own build
# re-runs cmake when a CMakeLists.txt changes.
#   scripts/configure.sh [folder] [cmake arguments...]
set -eu
cd "$(dirname "$0")/.."
folder=${1:-build}
[ $# -eq 0 ] || shift
args=(-S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_UNITY_BUILD=ON
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@")
stamp="$folder/configured-with"
line=$(printf '%q ' "${args[@]}")
if [ -f "$folder/build.ninja" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$line" ]; then
  exit 0
fi
rm -f "$stamp"
cmake "${args[@]}" >/dev/null
printf '%s' "$line" >"$stamp"
