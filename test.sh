#!/usr/bin/env bash
# Builds everything and runs every test: first every file compiled on its own; then the
# game, its data, the tools, the benchmarks and the whole-program runs in the normal build
# (the one ./run.sh builds), which runs those (label "program"); then all the other
# tests in a build under AddressSanitizer and UndefinedBehaviorSanitizer, which runs them,
# the whole-game soak and the readers' fuzz targets.
set -eu
cd "$(dirname "$0")"

# Each step of the log starts with the clock, the seconds since the start and the CPU
# seconds (user, system) the steps so far have used.
# (`times` reports this shell's finished children, so it runs here and not in a subshell.)
started=$SECONDS
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
phase() {
  times >"$cpu_file"
  echo "== $(date -u +%H:%M:%S) +$((SECONDS - started))s cpu $(tail -n 1 "$cpu_file"): $*"
}

phase "packages"
bash scripts/deps.sh
jobs=$(nproc)
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export PLATFORM_MSGBOX=stderr

# The normal build is configured as ./run.sh configures it (scripts/configure.sh), so
# ./run.sh goes on with this build and this build is the one a player gets.
phase "configure the normal build (as ./run.sh does)"
bash scripts/configure.sh build

# clang builds the sanitizer tests when it is there, so the fuzz targets share them; it
# also checks every file on its own, where its precompiled headers load in a fraction of
# the default compiler's time.
compilers=()
if command -v clang++ >/dev/null && command -v clang >/dev/null; then
  compilers=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)
fi

# Both builds compile a few files at a time in one unit, where a file can lean on an
# include of the file before it: every source, test, tool and benchmark file is compiled
# here on its own (errors only) in a folder configured without the unity build.
phase "compile every file on its own"
bash scripts/configure.sh build-alone -DORB_UNITY_BUILD=OFF "${compilers[@]}"
python3 scripts/compile_alone.py build-alone "$jobs"

phase "build the game, its data, the tools, the benchmarks and the whole-program runs"
cmake --build build -j "$jobs" --target programs test_app
phase "whole-program runs"
ctest --test-dir build --output-on-failure -j "$jobs" -L program

phase "configure the sanitizer build"
# -O1 keeps the sanitizers' reports exact and runs the soak faster; line tables are all
# the reports need of the debug information. The tests' own files, most of the build's
# compile time and little of its run time, are compiled at -O0 (a third of the time), the
# game's code under them at -O1. The whole-program runs, which this build does not run,
# are not built in it.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" -DORB_TEST_CODE_OPTIONS=-O0 \
  -DORB_SANITIZE=ON -DORB_BENCH=OFF -DORB_PROGRAM_TESTS=OFF -DORB_UNITY_BUILD=ON -DORB_GAME_DATA="$PWD/build/game" "${compilers[@]}" >/dev/null
phase "build the sanitizer tests"
cmake --build build-asan -j "$jobs"
phase "sanitizer tests, soak and fuzz targets"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE program
phase "done"
echo "All tests passed."
