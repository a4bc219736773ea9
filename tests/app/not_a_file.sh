#!/bin/sh
# Starts the real game headless with named pipes and folders in place of the player's
# files and the shared tables (a pipe no one writes to would hold a plain open for
# ever): the start must reach the main menu within a minute, tell the player in one
# box, set each of them aside under its ".unreadable" name, and end on SIGTERM through
# its close path. A second start finds nothing more to tell.
#   not_a_file.sh <game folder>
set -u
. "$(dirname "$0")/headless_game.sh"
root="$work/data/Kestrelmoor/TheOrblightOfQuillacor_RU_DZR"
ada="$root/Players/Ada"
tables="$root/Data/GameData"
mkdir -p "$ada/Quest.sav" "$ada/QuestAS1.sav" "$tables/Ti.bst" || exit 1
echo "the player's" >"$ada/Quest.sav/kept.txt"
mkfifo "$ada/Trophies.dat" "$tables/Game0.tbl" || exit 1

# Waits (up to a minute) for the first screen, the main menu, in the log.
await_menu() {
    waited=0
    until grep -qs "Texture  Loading  Destruction." "$root/Objects.log"; do
        if [ "$waited" -ge 600 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "the start did not reach the main menu within a minute"
            cat "$work/stderr"
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

# SIGTERM ends the game through its close path (exit 0, the log closed).
end_by_sigterm() {
    kill -TERM "$pid"
    await_exit "SIGTERM did not close the game"
    code=$?
    echo "after SIGTERM: exit $code"
    [ "$code" -eq 0 ] || exit 1
    check_log_closed
}

start_game "$work/stderr" &
pid=$!
await_menu
# The box's lines fit its width: its first line ends at "in their".
told=$(grep -c "^Error!: Some of the game's files had something else in their" "$work/stderr")
echo "boxes telling what was set aside: $told"
[ "$told" -eq 1 ] || { cat "$work/stderr"; exit 1; }
end_by_sigterm

[ -p "$ada/Trophies.dat.unreadable" ] || { echo "Trophies.dat not set aside"; exit 1; }
[ -p "$tables/Game0.tbl.unreadable" ] || { echo "Game0.tbl not set aside"; exit 1; }
[ -d "$ada/QuestAS1.sav.unreadable" ] || { echo "QuestAS1.sav not set aside"; exit 1; }
[ -d "$tables/Ti.bst.unreadable" ] || { echo "Ti.bst not set aside"; exit 1; }
grep -q "the player's" "$ada/Quest.sav.unreadable/kept.txt" || { echo "Quest.sav not kept aside"; exit 1; }
for file in "$ada/Trophies.dat" "$ada/Quest.sav" "$ada/QuestAS1.sav" "$tables/Game0.tbl" "$tables/Ti.bst"; do
    if [ -e "$file" ] && [ ! -f "$file" ]; then
        echo "still no file: $file"
        exit 1
    fi
done

mv "$root/Objects.log" "$work/first.log"
start_game "$work/stderr2" &
pid=$!
await_menu
if grep -q "something else in\|in place of the file" "$work/stderr2"; then
    echo "the second start told it again"
    exit 1
fi
end_by_sigterm
