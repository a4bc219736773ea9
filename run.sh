#!/usr/bin/env bash
# Builds the game and starts it from its assembled game folder.
set -eu
cd "$(dirname "$0")"
bash scripts/deps.sh
# The build the test command builds and tests (scripts/configure.sh).
bash scripts/configure.sh build
cmake --build build --target orblight
cd build/game
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting under Xvfb."
  export PLATFORM_MSGBOX=stderr
  exec xvfb-run -a -s "-screen 0 1024x768x24" ./orblight
fi
exec ./orblight
