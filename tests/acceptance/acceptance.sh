#!/usr/bin/env bash
# The program itself under Xvfb on a fresh home folder, driven with xdotool the way a user
# would, then closed, started again and closed; the catalogue is then read back with the
# store's own reader.
#   acceptance.sh SCENARIO PROGRAM PROBE
# SCENARIO: input_row, grid_edits, add_movies, folders or file_open. A failed check is reported and the
# scenario goes on where it can; the program ending on its own stops it at once.
# shellcheck disable=SC2046 # a place in the window is two words: $(row_title 1) is X Y
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/acceptance/xsession.sh
source "$here/xsession.sh"

scenario=$1
program=$(realpath "$2")
probe=$(realpath "$3")
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || session_fail "$tool is missing (scripts/deps.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/reelbook-acceptance.XXXXXX")
failures=()
finish() {
  local status=$?
  if ((status != 0 || ${#failures[@]} > 0)); then
    screenshot "$PWD/acceptance-$scenario.png"
    echo "--- program output" >&2
    cat "$work/program.log" >&2 2>/dev/null || true
  fi
  session_stop
  rm -rf "$work"
}
trap finish EXIT
session_start "$work"
catalogue=$HOME/Documents/Dored.cgdb

# check DESCRIPTION COMMAND...: a failed check is kept for the end.
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "NOT OK: $what" >&2
    failures+=("$what")
  fi
}

# The program must still be running after each step. With ACCEPTANCE_SHOTS set to a folder,
# the screen before each step is kept there.
shots=0
step() {
  echo "-- $*"
  program_alive || session_fail "the program ended before: $*"
  if [[ -n ${ACCEPTANCE_SHOTS:-} ]]; then
    mkdir -p "$ACCEPTANCE_SHOTS"
    shots=$((shots + 1))
    screenshot "$ACCEPTANCE_SHOTS/$scenario-$(printf %02d $shots).png"
  fi
}

settle() {
  sleep 0.4
  program_alive || session_fail "the program ended (crashed?) after the last step"
}

# Places in the main window: the title cell of the input row and of film row N, the
# row-number cell of row N, the count cell of row N, the tree's first two nodes.
input_row=(300 110)
row_title() { echo 300 $((112 + 20 * $1)); }
row_number() { echo 220 $((112 + 20 * $1)); }
row_count() { echo 682 $((112 + 20 * $1)); }
root_node=(58 158)
first_folder=(88 176)
add_folder_button=(40 120)
add_movies_button=(148 37)

# The only windows besides the main one that may be open: none.
no_other_window() {
  ! visible_windows '.' | grep -qvx "$main_window"
}

# other_windows COUNT: that many windows are open besides the main one.
other_windows() {
  [[ $(visible_windows '.' | grep -cvx "$main_window") == "$1" ]]
}

# A film through the input row: click it, type, Return.
input_film() {
  step "input row: $1"
  click_at "${input_row[@]}"
  sleep 0.2
  type_text "$1"
  xdotool key Return
  settle
}

# Titles through Add Movie(s): the memo is typed into, then Добавить.
add_movies() {
  step "Add Movie(s) with $# titles"
  click_at "${add_movies_button[@]}"
  local dialog
  dialog=$(window_named '^Add Movie\(s\)$')
  xdotool windowfocus --sync "$dialog"
  local text=""
  local title
  for title in "$@"; do text+="$title"$'\r'; done
  TYPE_DELAY=1 type_text "$text"
  local w h
  read -r w h < <(xdotool getwindowgeometry "$dialog" | awk -Fx '/Geometry/ { sub(/.* /, "", $1); print $1, $2 }')
  # The add button sits at the bottom right; the click is queued behind the typed keys.
  click_at $((w - 140)) $((h - 24)) "$dialog"
  wait_until 60 no_window '^Add Movie\(s\)$' || session_fail "the Add Movie(s) dialog did not close"
  settle
}

# Closes, starts again (the same catalogue must come up without a question) and closes.
restart_and_close() {
  step "close"
  check "the program ends cleanly on File, Exit" close_program
  echo "-- start again"
  start_program "$program"
  check "the catalogue opens again without any box" no_other_window
  check "the window shows the same catalogue" has_window '^Dored\.cgdb - Reelbook$'
  step "close again"
  check "the program ends cleanly the second time" close_program
}

# The own films the catalogue holds, as the probe lists them.
listing() {
  "$probe" list "$catalogue"
}

tab=$'\t'
# listing_has PATTERN [COUNT]: the listing has COUNT lines (default: some) matching PATTERN.
listing_has() {
  local found
  found=$(listing | grep -cE "$1" || true)
  if [[ -n ${2:-} ]]; then [[ $found == "$2" ]]; else ((found > 0)); fi
}

names() {
  listing | cut -f8- | LC_ALL=C sort
}

expect_names() {
  local expected
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  local actual
  actual=$(names)
  if [[ $actual != "$expected" ]]; then
    echo "stored titles:" >&2
    echo "$actual" >&2
    echo "expected:" >&2
    echo "$expected" >&2
    return 1
  fi
}

scenario_input_row() {
  start_program "$program"
  input_film "Hello World 42"
  input_film "Привет Мир 2024"
  input_film "zeta 7 ЁЖ"
  restart_and_close
  check "the typed titles are stored exactly" expect_names "Hello World 42" "Привет Мир 2024" "zeta 7 ЁЖ"
  check "with the input row's defaults" \
    listing_has "folder=0${tab}type=0${tab}quality=0${tab}count=1${tab}rating=0${tab}seen=0${tab}" 3
}

# Clicks and keys in the grid on films added through the dialog; what is typed into the input
# row here has no capitals, so that this scenario does not depend on input_row.
scenario_grid_edits() {
  start_program "$program"
  add_movies "Alpha" "Beta" "Gamma"

  # A quick click from a film row into the input row must leave the film as it was, also when
  # that film's cell was the current one already (its click then opens an editor).
  step "quick click from film row 1 into the input row"
  click_at $(row_title 1)
  settle
  xdotool mousemove --window "$main_window" $(row_title 1) click 1 \
    mousemove --window "$main_window" "${input_row[@]}" click 1
  sleep 0.2
  type_text "quick switch 9"
  xdotool key Return
  settle

  # Delete and BackSpace in the input row edit the text there, never the grid's rows: while
  # its editor is open and after Escape has closed it.
  step "Delete in the input row"
  click_at "${input_row[@]}"
  sleep 0.2
  type_text "xy"
  xdotool key Home Delete End BackSpace
  settle
  xdotool key Escape
  settle
  xdotool key Delete
  settle
  check "Delete in the input row asks nothing" no_other_window
  # Whatever box came up is answered No.
  local box
  for box in $(visible_windows '.' | grep -vx "$main_window" | tac); do
    xdotool windowfocus "$box" key Escape 2>/dev/null || true
  done

  step "edit the title of row 2 in place"
  xdotool mousemove --window "$main_window" $(row_title 2) click --repeat 2 --delay 80 1
  sleep 0.3
  xdotool key ctrl+a
  type_text "Beta Edited 2"
  xdotool key Return
  settle

  step "edit the count of row 3 in place"
  xdotool mousemove --window "$main_window" $(row_count 3) click --repeat 2 --delay 80 1
  sleep 0.3
  xdotool key ctrl+a
  type_text "3"
  xdotool key Return
  settle

  restart_and_close
  check "the switched and edited titles are stored exactly" \
    expect_names "Alpha" "Beta Edited 2" "Gamma" "quick switch 9"
  check "the edited count is stored" listing_has "count=3${tab}.*${tab}Gamma$" 1
}

scenario_add_movies() {
  start_program "$program"
  local titles=()
  local i
  for ((i = 1; i <= 250; i++)); do titles+=("$(printf 'Batch Title %03d' "$i")"); done
  # An empty line in the middle adds nothing.
  add_movies "${titles[@]:0:125}" "" "${titles[@]:125}"
  check "no box after Add Movie(s)" no_other_window
  restart_and_close
  check "the 250 titles are stored once each" expect_names "${titles[@]}"
  check "with the dialog's first entries, one disc, rating 0" \
    listing_has "folder=0${tab}type=0${tab}quality=0${tab}count=1${tab}rating=0${tab}seen=0${tab}Batch Title" 250
}

scenario_folders() {
  start_program "$program"
  add_movies "Alpha" "Beta" "Gamma"

  step "a folder under the root"
  click_at "${root_node[@]}"
  sleep 0.2
  click_at "${add_folder_button[@]}"
  local prompt
  prompt=$(window_named '^Добавление папки$')
  xdotool windowfocus --sync "$prompt"
  xdotool key ctrl+a
  type_text "Полка 1"
  xdotool key Return
  wait_until 10 no_window '^Добавление папки$' || session_fail "the folder name prompt did not close"
  settle

  step "rows 1 and 2 dragged from the row-number column onto the folder"
  xdotool mousemove --window "$main_window" $(row_number 1) click 1
  sleep 0.2
  xdotool keydown ctrl mousemove --window "$main_window" $(row_number 2) click 1 keyup ctrl
  sleep 0.2
  read -r x y < <(row_number 2)
  xdotool mousemove --window "$main_window" "$x" "$y" mousedown 1
  local tx=${first_folder[0]} ty=${first_folder[1]} k
  for ((k = 1; k <= 10; k++)); do
    xdotool mousemove --window "$main_window" $((x + (tx - x) * k / 10)) $((y + (ty - y) * k / 10))
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
  settle
  check "no box after the drop" no_other_window

  restart_and_close
  check "the three films are stored" expect_names Alpha Beta Gamma
  check "the dropped films are in the folder" \
    listing_has "folder=2${tab}.*${tab}(Alpha|Beta)$" 2
  check "the other film is in none" listing_has "folder=0${tab}.*${tab}Gamma$" 1
}

scenario_file_open() {
  start_program "$program"
  add_movies "Kept One" "Kept Two"
  local broken=$HOME/Documents/no-catalogue.cgdb
  printf 'This is a letter, not a catalogue.\n' >"$broken"
  cp "$broken" "$work/broken.copy"

  step "File Open on a file that is no catalogue"
  xdotool windowfocus --sync "$main_window"
  xdotool key ctrl+o
  local dialog
  dialog=$(window_named '^Open$')
  xdotool windowfocus --sync "$dialog"
  type_text "$broken"
  xdotool key Return
  wait_until 20 no_window '^Open$' || session_fail "the file dialog did not close"
  wait_until 20 eval '! no_other_window' || session_fail "no error was shown"
  sleep 1
  program_alive || session_fail "the program ended after the failed open"
  check "one error box, not more" other_windows 1
  # OK on each box, the newest first (an older one waits behind it).
  local tries
  for ((tries = 0; tries < 5; tries++)); do
    local box
    box=$(visible_windows '.' | grep -vx "$main_window" | tail -n 1 || true)
    [[ -n $box ]] || break
    xdotool windowfocus --sync "$box"
    xdotool key Return
    sleep 0.5
  done
  settle
  check "no box is left" no_other_window
  check "the previous catalogue stays open" has_window '^Dored\.cgdb - Reelbook$'

  restart_and_close
  check "the films stored before are all there" expect_names "Kept One" "Kept Two"
  check "the file that is no catalogue is left as it was" cmp -s "$broken" "$work/broken.copy"
}

case $scenario in
input_row | grid_edits | add_movies | folders | file_open) "scenario_$scenario" ;;
*) session_fail "unknown scenario $scenario" ;;
esac

if ((${#failures[@]} > 0)); then
  echo "FAILED: ${#failures[@]} check(s): ${failures[*]}" >&2
  exit 1
fi
echo "PASSED: $scenario"
