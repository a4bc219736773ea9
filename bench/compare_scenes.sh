#!/bin/sh
# Draws the scenes at the scene shots test's scripted moments with two builds and
# compares their pictures, picture by picture:
#   bench/compare_scenes.sh <before> <after> [tolerance]
# Each side is a build folder holding tests/test_backgrounds (its game folder beside
# it, as the build writes it), or a commit of this repository: a commit is checked out
# in a worktree of its own under $SCENES_WORK (default /tmp/compare_scenes, where the
# shots go too) and its data and scene tests are built there, once ($SCENES_JOBS
# jobs, default 2). With $SCENES_DATA naming a game folder (another build's), a
# commit's scene tests read their pictures from that one: both sides then draw the
# same data, and what differs is the drawing alone.
# Every test case runs in a process of its own, so that both builds start each case
# with the random generator in the same state (the dust's offsets, the sparkles): the
# same moments show the same motes when both draw them alike. A commit's tree gets
# bench/scene_frames_shots.cpp among its scene tests: the scenes drawn every frame in
# three window sizes. $SCENES_FILTER (a gtest filter, default
# SceneShotsTest.*:SceneFramesShots.*) picks the cases; the environment reaches them
# (PLATFORM_FRAME_KEEPING=0: every draw as asked). A picture only one side takes is
# reported missing on the other.
# A pixel counts as changed when one of its channels differs by more than the
# tolerance (0..255, default 2). Prints each picture's changed pixels, the pixels that
# differ at all and the largest channel difference, then a summary; the difference
# pictures (each pixel's largest channel difference, times 16) are written beside the
# shots. Exit status 1 when a picture is missing or differs.
set -eu
[ $# -ge 2 ] || { sed -n '2,24p' "$0"; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
work=${SCENES_WORK:-/tmp/compare_scenes}
jobs=${SCENES_JOBS:-2}
filter=${SCENES_FILTER:-SceneShotsTest.*:SceneFramesShots.*}
tolerance=${3:-2}
mkdir -p "$work"

label() {
    echo "$1" | sed 's|^/||; s|/|_|g'
}

# The build folder of a side: the folder itself, or a commit's own build.
build_of() {
    if [ -x "$1/tests/test_backgrounds" ]; then
        (cd "$1" && pwd)
        return
    fi
    commit=$(git -C "$root" rev-parse --verify --quiet "$1^{commit}") || {
        echo "neither a build folder with tests/test_backgrounds nor a commit: $1" >&2
        exit 2
    }
    tree=$work/src-$(echo "$commit" | cut -c1-10)
    [ -d "$tree" ] || git -C "$root" worktree add --detach "$tree" "$commit" >&2
    # The scenes drawn every frame join the tree's own scene tests.
    frames=$tree/tests/backgrounds/scene_frames_shots_test.cpp
    cmp -s "$root/bench/scene_frames_shots.cpp" "$frames" || cp "$root/bench/scene_frames_shots.cpp" "$frames"
    folder=build
    data=
    if [ -n "${SCENES_DATA:-}" ]; then
        folder=build-data-$(label "$SCENES_DATA")
        data=-DORB_GAME_DATA=$(cd "$SCENES_DATA" && pwd)
    fi
    if [ ! -f "$tree/$folder/build.ninja" ]; then
        # The configure line of the project's own builds (older trees have no script).
        if [ -f "$tree/scripts/configure.sh" ]; then
            bash "$tree/scripts/configure.sh" "$folder" ${data:+"$data"} >&2
        else
            cmake -S "$tree" -B "$tree/$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_UNITY_BUILD=ON \
                -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
                -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" ${data:+"$data"} >/dev/null
        fi
    fi
    cmake --build "$tree/$folder" -j "$jobs" --target gamedata test_backgrounds >&2
    echo "$tree/$folder"
}

# Runs each case of the filter in a process of its own in the given folder.
shoot() {
    bin=$1/tests/test_backgrounds
    out=$2
    rm -rf "$out"
    mkdir -p "$out"
    "$bin" --gtest_list_tests --gtest_filter="$filter" | awk '
        /^[^ ]/ { suite = $1 }
        /^  / { print suite $1 }' >"$out/cases.txt"
    while read -r case; do
        if ! (cd "$out" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy PLATFORM_MSGBOX=stderr \
            "$bin" --gtest_filter="$case" >"$out/$case.log" 2>&1); then
            echo "note: $case fails in $1 (pictures compared all the same; $out/$case.log)"
        fi
    done <"$out/cases.txt"
}

before=$(build_of "$1")
after=$(build_of "$2")
shots_before=$work/shots-$(label "$before")
shots_after=$work/shots-$(label "$after")
[ "$shots_before" != "$shots_after" ] || shots_after=$shots_after-again
shoot "$before" "$shots_before"
shoot "$after" "$shots_after"

diffs=$shots_after/diff-from-$(label "$before")
mkdir -p "$diffs"
threshold=$(awk -v t="$tolerance" 'BEGIN { printf "%.4f%%", (t + 0.5) * 100 / 255 }')
same=0; differ=0; missing=0
printf '%-44s %10s %10s %8s\n' picture "over tol." "any" largest
for shot in "$shots_before"/*.png; do
    [ -e "$shot" ] || continue
    name=$(basename "$shot")
    other=$shots_after/$name
    if [ ! -f "$other" ]; then
        printf '%-44s %s\n' "$name" "missing after"; missing=$((missing + 1)); continue
    fi
    if [ "$(identify -format '%wx%h' "$shot")" != "$(identify -format '%wx%h' "$other")" ]; then
        printf '%-44s %s\n' "$name" "sizes differ"; differ=$((differ + 1)); continue
    fi
    # Each pixel's largest channel difference, as a grey picture.
    peak=$diffs/$name
    convert "$shot" "$other" -alpha off -compose difference -composite -separate -evaluate-sequence max "$peak"
    changed=$(convert "$peak" -threshold "$threshold" -format '%[fx:round(mean*w*h)]' info:)
    any=$(convert "$peak" -threshold 0 -format '%[fx:round(mean*w*h)]' info:)
    largest=$(convert "$peak" -format '%[fx:round(maxima*255)]' info:)
    convert "$peak" -evaluate multiply 16 "$peak"
    printf '%-44s %10s %10s %8s\n' "$name" "$changed" "$any" "$largest"
    if [ "$changed" -eq 0 ]; then same=$((same + 1)); else differ=$((differ + 1)); fi
done
for shot in "$shots_after"/*.png; do
    [ -e "$shot" ] || continue
    name=$(basename "$shot")
    [ -f "$shots_before/$name" ] || { printf '%-44s %s\n' "$name" "missing before"; missing=$((missing + 1)); }
done
echo "pictures: $same within $tolerance, $differ differ, $missing missing (before $shots_before, after $shots_after)"
[ "$differ" -eq 0 ] && [ "$missing" -eq 0 ]
