#!/usr/bin/env bash
# Builds everything and runs every test: first every file compiled on its own; then the
# game, its data, the tools, the benchmarks and the whole-program runs in the normal build
# (the one ./run.sh builds), which runs those (label "program"); then all the other
# tests in a build under AddressSanitizer and UndefinedBehaviorSanitizer, which runs them
# (each test executable whole, in a shuffled order), the whole-game soak and the readers'
# fuzz targets. The tests run with a home and a temporary folder of their own; the home
# must stay empty, and nothing of the game may be left in /tmp.
set -eu
cd "$(dirname "$0")"

# Each step of the log starts with the clock, the seconds since the start and the CPU
# seconds (user, system) the steps so far have used.
# (`times` reports this shell's finished children, so it runs here and not in a subshell.)
started=$SECONDS
cpu_file=$(mktemp)
# The tests' home: HOME and the XDG folders point into this empty folder while tests run,
# and the run fails when anything lands there, so that no test writes below a real home
# (a test that needs a home makes its own, as the test main and the whole-program
# scripts do).
test_home=$(mktemp -d)
# The tests' temporary folder: TMPDIR points into it while tests run, so that their scratch
# folders stay out of /tmp itself.
test_tmp=$(mktemp -d)
trap 'rm -f "$cpu_file"; rm -rf "$test_home" "$test_tmp"' EXIT
# The game's files in /tmp itself before the tests: the run fails when one is there at its
# end that was not before and that no running program holds (scripts/games_files_in_tmp.sh).
games_files_before=$(bash scripts/games_files_in_tmp.sh)
phase() {
  times >"$cpu_file"
  echo "== $(date -u +%H:%M:%S) +$((SECONDS - started))s cpu $(tail -n 1 "$cpu_file"): $*"
}

in_test_home() {
  env HOME="$test_home" XDG_DATA_HOME="$test_home/.local/share" XDG_CONFIG_HOME="$test_home/.config" \
    XDG_CACHE_HOME="$test_home/.cache" XDG_STATE_HOME="$test_home/.local/state" TMPDIR="$test_tmp" "$@"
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
in_test_home ctest --test-dir build --output-on-failure -j "$jobs" -L program

phase "configure the sanitizer build"
# -O1 keeps the sanitizers' reports exact and runs the soak faster; line tables are all
# the reports need of the debug information. The tests' own files, most of the build's
# compile time and little of its run time, are compiled at -O0 (a third of the time), the
# game's code under them at -O1. The whole-program runs, which this build does not run,
# are not built in it. Each test executable is registered whole as well as a suite at a
# time (ORB_WHOLE_TESTS): this build runs it whole, every case in one process.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" -DORB_TEST_CODE_OPTIONS=-O0 \
  -DORB_SANITIZE=ON -DORB_BENCH=OFF -DORB_PROGRAM_TESTS=OFF -DORB_UNITY_BUILD=ON -DORB_WHOLE_TESTS=ON \
  -DORB_GAME_DATA="$PWD/build/game" "${compilers[@]}" >/dev/null
phase "build the sanitizer tests"
cmake --build build-asan -j "$jobs"
# The executables' cases run in a shuffled order, so that a test that leaves something
# behind for the next fails; the seed is named here and first in each executable's output.
# The order is fixed so that a run is repeatable; ORB_TEST_SEED=<seed> tries another.
seed=${ORB_TEST_SEED:-20432}
phase "sanitizer tests (each executable whole, shuffled with seed $seed), soak and fuzz targets"
in_test_home env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 GTEST_RANDOM_SEED="$seed" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE 'program|suite'
phase "nothing landed in the tests' home"
if [ -n "$(find "$test_home" -mindepth 1 -print -quit)" ]; then
  echo "The tests left files in their home ($test_home), where no test may write:"
  find "$test_home" -mindepth 1 | head -n 50
  exit 1
fi
phase "nothing of the game left in /tmp"
bash scripts/games_files_in_tmp.sh --left-since <(echo "$games_files_before")
phase "done"
echo "All tests passed."
