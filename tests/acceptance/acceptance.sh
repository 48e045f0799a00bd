#!/usr/bin/env bash
# The program itself under Xvfb on a fresh home folder, driven with xdotool the way a user
# would, then closed, started again and closed; the catalogue is then read back with the
# store's own reader.
#   acceptance.sh SCENARIO PROGRAM PROBE [SERVER]
# SCENARIO: input_row, grid_edits, add_movies, folders, folder_at_start, file_open,
# desktop_start, columns, language, search, start_choice, backups or import_export; with SERVER, the scripted
# catalogue server, also register_keyboard, register_mouse, add_friend or delete_friend. A failed check is
# reported and the scenario goes on where it can; the program ending on its own stops it at once.
# shellcheck disable=SC2046 # a place in the window is two words: $(row_title 1) is X Y
# Places come from the program's geometry file (place in xsession.sh); each step waits for its
# effect (a window, a setting, a request, or the program catching up with its input: settle).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/acceptance/xsession.sh
source "$here/xsession.sh"

scenario=$1
program=$(realpath "$2")
probe=$(realpath "$3")
server=${4:+$(realpath "$4")}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || session_fail "$tool is missing (scripts/deps.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/reelbook-acceptance.XXXXXX")
failures=()
server_pid=""
server_stop() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  server_pid=""
}
finish() {
  local status=$?
  if ((status != 0 || ${#failures[@]} > 0)); then
    screenshot "$PWD/acceptance-$scenario.png"
    echo "--- program output" >&2
    cat "$work/program.log" >&2 2>/dev/null || true
    if [[ -s $work/server.log ]]; then
      echo "--- requests the server got" >&2
      cat "$work/server.log" >&2
    fi
  fi
  server_stop
  session_stop
  rm -rf "$work"
}
trap finish EXIT
session_start "$work"
# The exchange timers at test pace: the 4-second one at half a second, the minute's at 2 s.
export REELBOOK_TEST_TIMERS=500,2000
catalogue=$HOME/Documents/Dored.cgdb
# The other scenarios were written against the built-in texts: they run in those, from a
# language file in the user's data folder, whatever the machine's locale.
if [[ $scenario != language ]]; then
  mkdir -p "$HOME/.local/share/reelbook/Languages"
  cp "$here/Builtin.ini" "$HOME/.local/share/reelbook/Languages/"
  "$probe" setting LangFile Builtin.ini || session_fail "the language setting could not be written"
fi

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
  echo "-- [${SECONDS} s] $*"
  program_alive || session_fail "the program ended before: $*"
  if [[ -n ${ACCEPTANCE_SHOTS:-} ]]; then
    mkdir -p "$ACCEPTANCE_SHOTS"
    shots=$((shots + 1))
    screenshot "$ACCEPTANCE_SHOTS/$scenario-$(printf %02d $shots).png"
  fi
}

# settle: the program has handled every key and click so far, and what they queued.
settle() {
  program_alive || session_fail "the program ended (crashed?) after the last step"
  program_sync
}

# cell COLUMN ROW [GRID]: "X Y", the middle of the cell of COLUMN in the grid's ROW: 0 is the
# input row, N the Nth row shown.
cell() {
  program_sync
  awk -F'\t' -v w="$main_window" -v g="${3:-NextGrid1}" -v c="$1" -v r="$2" '
    $1 == "column" && $2 == w && $3 == g && $4 == c { x = int(($5 + $6) / 2); hasX = 1 }
    $1 == "place" && $2 == w && $3 == g ":input" { input = int($5 + $7 / 2) }
    $1 == "rows" && $2 == w && $3 == g { top = $6; height = $7; hasRows = 1 }
    END {
      if (!hasX || !hasRows || (r == 0 && input == "")) exit 1
      print x, (r == 0 ? input : int(top + (r - 1) * height + height / 2))
    }' "$(geometry_file)" || session_fail "the grid ${3:-NextGrid1} shows no column $1"
}

# Places in the main window: the title cell of the input row and of film row N, the
# row-number cell of row N, the count cell of row N, the tree's first two nodes.
input_row() { cell NxTextFilmName 0; }
row_title() { cell NxTextFilmName "$1"; }
row_number() { cell NxIncrement "$1"; }
row_count() { cell NxNumberFilmsCount "$1"; }
root_node() { place_left TreeViewFolders:0; }
first_folder() { place_left TreeViewFolders:0.0; }
add_folder_button() { place TBSubmenuItemAddFolder; }
add_movies_button() { place AddOneMovie; }

# The only windows besides the main one that may be open: none.
no_other_window() {
  ! visible_windows '.' | grep -qvx "$main_window"
}

# window_gone ID: the window ID is no longer shown.
window_gone() {
  ! visible_windows '.' | grep -qx "$1"
}

# other_windows COUNT: that many windows are open besides the main one.
other_windows() {
  [[ $(visible_windows '.' | grep -cvx "$main_window") == "$1" ]]
}

# A film through the input row: click it, type, Return.
input_film() {
  step "input row: $1"
  click_at $(input_row)
  settle
  type_text "$1"
  xdotool key Return
  settle
}

# Titles through Add Movie(s): the memo is typed into, then Добавить.
add_movies() {
  step "Add Movie(s) with $# titles"
  click_at $(add_movies_button)
  local dialog
  dialog=$(window_named '^Add Movie\(s\)$')
  xdotool windowfocus --sync "$dialog"
  # The add button's place is read first: the click is queued behind the typed keys.
  local add
  read -ra add < <(place BitBtn1 "$dialog")
  local text=""
  local title
  for title in "$@"; do text+="$title"$'\r'; done
  TYPE_DELAY=1 type_text "$text"
  click_at "${add[@]}" "$dialog"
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
  local first input
  read -ra first < <(row_title 1)
  read -ra input < <(input_row)
  # The next click on the same cell must not make a double click with the last one.
  pause_for_single_click "${first[@]}"
  xdotool mousemove --window "$main_window" "${first[@]}" click 1 \
    mousemove --window "$main_window" "${input[@]}" click 1
  clicked_at "${input[@]}"
  settle
  type_text "quick switch 9"
  xdotool key Return
  settle

  # Delete and BackSpace in the input row edit the text there, never the grid's rows: while
  # its editor is open and after Escape has closed it.
  step "Delete in the input row"
  click_at $(input_row)
  settle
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
  settle
  xdotool key ctrl+a
  type_text "Beta Edited 2"
  xdotool key Return
  settle

  step "edit the count of row 3 in place"
  xdotool mousemove --window "$main_window" $(row_count 3) click --repeat 2 --delay 80 1
  settle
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
  click_at $(root_node)
  settle
  click_at $(add_folder_button)
  local prompt
  prompt=$(window_named '^Добавление папки$')
  xdotool windowfocus --sync "$prompt"
  xdotool key ctrl+a
  type_text "Полка 1"
  xdotool key Return
  wait_until 10 no_window '^Добавление папки$' || session_fail "the folder name prompt did not close"
  settle

  step "rows 1 and 2 dragged from the row-number column onto the folder"
  local x y tx ty k
  read -r x y < <(row_number 2)
  read -r tx ty < <(first_folder)
  xdotool mousemove --window "$main_window" $(row_number 1) click 1
  settle
  xdotool keydown ctrl mousemove --window "$main_window" "$x" "$y" click 1 keyup ctrl
  settle
  xdotool mousemove --window "$main_window" "$x" "$y" mousedown 1
  for ((k = 1; k <= 10; k++)); do
    xdotool mousemove --window "$main_window" $((x + (tx - x) * k / 10)) $((y + (ty - y) * k / 10))
    settle
  done
  xdotool mouseup 1
  settle
  check "no box after the drop" no_other_window

  restart_and_close
  check "the three films are stored" expect_names Alpha Beta Gamma
  check "the dropped films are in the folder" \
    listing_has "folder=2${tab}.*${tab}(Alpha|Beta)$" 2
  check "the other film is in none" listing_has "folder=0${tab}.*${tab}Gamma$" 1
}

# Add right after a fresh start, nothing clicked before: the root is selected, so the folder
# goes to the top level.
scenario_folder_at_start() {
  start_program "$program"

  step "Add on the folders panel before anything else"
  click_at $(add_folder_button)
  local prompt
  prompt=$(window_named '^Добавление папки$' 10)
  xdotool windowfocus --sync "$prompt"
  xdotool key ctrl+a
  type_text "Полка 1"
  xdotool key Return
  wait_until 10 no_window '^Добавление папки$' || session_fail "the folder name prompt did not close"
  settle
  check "no box after adding the folder" no_other_window

  restart_and_close
  check "the folder is stored at the top level" \
    [ "$("$probe" folders "$catalogue")" == "2${tab}parent=0${tab}Полка 1" ]
}

# The name the desktop shows for a window (_NET_WM_NAME) is exactly $2.
net_wm_name_is() {
  [[ $(xprop -id "$1" _NET_WM_NAME 2>/dev/null) == "_NET_WM_NAME(UTF8_STRING) = \"$2\"" ]]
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
  dialog=$(window_named '^Открыть$')
  xdotool windowfocus --sync "$dialog"
  type_text "$broken"
  xdotool key Return
  wait_until 20 no_window '^Открыть$' || session_fail "the file dialog did not close"
  wait_until 20 eval '! no_other_window' || session_fail "no error was shown"
  # A second box would come once the program has caught up.
  program_alive || session_fail "the program ended after the failed open"
  settle
  check "one error box, not more" other_windows 1
  # OK on each box, the newest first (an older one waits behind it).
  local tries
  for ((tries = 0; tries < 5; tries++)); do
    local box
    box=$(visible_windows '.' | grep -vx "$main_window" | tail -n 1 || true)
    [[ -n $box ]] || break
    xdotool windowfocus --sync "$box"
    xdotool key Return
    wait_until 10 window_gone "$box" || session_fail "the box did not close on Return"
    settle
  done
  settle
  check "no box is left" no_other_window
  check "the previous catalogue stays open" has_window '^Dored\.cgdb - Reelbook$'

  restart_and_close
  check "the films stored before are all there" expect_names "Kept One" "Kept Two"
  check "the file that is no catalogue is left as it was" cmp -s "$broken" "$work/broken.copy"

  cp "$HOME/Documents/Dored.cgdb" "$HOME/Documents/Big.cgdb"
  start_program "$program"
  step "File Open on another catalogue"
  xdotool windowfocus --sync "$main_window"
  xdotool key ctrl+o
  dialog=$(window_named '^Открыть$')
  xdotool windowfocus --sync "$dialog"
  type_text "$HOME/Documents/Big.cgdb"
  xdotool key Return
  wait_until 20 no_window '^Открыть$' || session_fail "the file dialog did not close"
  check "the window shows the new catalogue" wait_until 20 has_window '^Big\.cgdb - Reelbook$'
  check "the desktop reads the new catalogue's name alone" net_wm_name_is "$main_window" 'Big.cgdb - Reelbook'
  xdotool windowfocus --sync "$main_window"
  xdotool key ctrl+o
  dialog=$(window_named '^Открыть')
  check "a dialog carries its own title" net_wm_name_is "$dialog" 'Открыть'
  xdotool key Escape
  wait_until 20 no_window '^Открыть' || session_fail "the file dialog did not close on Escape"
  check "the program ends cleanly on File, Exit" close_program
}

# --- The friends layer: the scripted catalogue server and the program's friends tab.

# server_start [--account CODE PASSWORD NICKNAME]...: the scripted server on a free port of
# 127.0.0.1, written into the settings as the program's server before the program starts.
server_start() {
  [[ -n $server ]] || session_fail "scenario $scenario needs the scripted server"
  : >"$work/server.log"
  "$server" "$work/server.log" "$@" >"$work/server.port" 2>"$work/server.err" &
  server_pid=$!
  wait_until 10 test -s "$work/server.port" || session_fail "the scripted server did not start: $(cat "$work/server.err")"
  local port
  port=$(head -n 1 "$work/server.port")
  "$probe" setting server "127.0.0.1:$port" || session_fail "the server setting could not be written"
  "$probe" setting ServerTls 0 || session_fail "the TLS setting could not be written"
}

# The requests the server got, one line each: code=N, login=N, then the request's fields.
# server_has PATTERN [COUNT]: COUNT lines (default: some) match PATTERN.
server_has() {
  local found
  found=$(grep -cE "$1" "$work/server.log" || true)
  if [[ -n ${2:-} ]]; then [[ $found == "$2" ]]; else ((found > 0)); fi
}

# await_request SECONDS PATTERN: waits for a request; a failed wait is a failed check.
await_request() {
  if wait_until "$1" server_has "$2"; then
    echo "ok: the server got /$2/"
  else
    echo "NOT OK: the server got no /$2/ within $1 s" >&2
    failures+=("request /$2/")
  fi
}

# Places in the main window: the friends tab, the account panel's button, the friends
# toolbar's add button.
friends_tab() { place TabSheet2:tab; }
account_button() { place BitBtn3; }
add_friend_button() { place TBXItem24; }

wizard_name='^Регистрация'
add_friend_name='^Добавление друга'

# The wizard's buttons: back, next, cancel.
wizard_button() {
  case $1 in
  back) place Button5 "$wizard" ;;
  next) place Button4 "$wizard" ;;
  cancel) place Button6 "$wizard" ;;
  esac
}
# Page 1: the terms check box, the existing-account choice; page 4: its two fields.
terms_box() { place_left CheckBox1 "$wizard"; }
existing_account() { place_left RadioButton2 "$wizard"; }
code_field() { place Edit6 "$wizard"; }
password_field() { place Edit5 "$wizard"; }

# The wizard's answer has come: its busy bar is gone, its copy button shown.
wizard_has_waited() {
  placed BitBtn1 "$wizard" && ! place_line Busy "$wizard" >/dev/null
}

# The windows open besides the main window and the wizard: message boxes.
boxes() {
  visible_windows '.' | grep -vx "$main_window" | grep -vx "${wizard:-none}" || true
}
box_count() {
  [[ $(boxes | grep -c .) == "$1" ]]
}

# click_box_ok: waits for one box, presses its OK with the mouse, waits until it is gone.
click_box_ok() {
  local box
  wait_until 20 eval '! box_count 0' || session_fail "no box appeared"
  # A second box would come at once after the first.
  settle
  check "one box, not more" box_count 1
  box=$(boxes | tail -n 1)
  click_at $(place OK "$box") "$box"
  wait_until 10 box_count 0 || session_fail "the box did not close on OK"
}

# The catalogue's stored variable NAME is VALUE.
var_is() {
  local value
  value=$("$probe" var "$catalogue" "$1")
  [[ $value == "$2" ]] || {
    echo "$1 is \"$value\", expected \"$2\"" >&2
    return 1
  }
}

friends_listing() {
  "$probe" friends "$catalogue"
}
friend_count() {
  [[ $(friends_listing | grep -c .) == "$1" ]]
}
friends_have() {
  friends_listing | grep -qxE "$1"
}
friend_films_have() {
  "$probe" friend-films "$catalogue" | grep -qE "$1"
}

# open_add_friend: the friends toolbar's add button; its question gets the keyboard.
open_add_friend() {
  click_at $(add_friend_button)
  local dialog
  dialog=$(window_named "$add_friend_name")
  xdotool windowfocus --sync "$dialog"
}

# The whole wizard from the keyboard: Tab, Space and Return, typed texts, Shift held for a
# capital letter, the copy button; the new code then pasted into the add-friend question.
scenario_register_keyboard() {
  server_start
  start_program "$program"

  step "the friends tab by Ctrl+Tab, its account button by Tab and Space"
  xdotool key ctrl+Tab
  settle
  xdotool key Tab
  settle
  xdotool key space
  wizard=$(window_named "$wizard_name")
  xdotool windowfocus --sync "$wizard"

  step "page 1: Tab to the terms, Space, Return"
  # A quick second Return lands on page 2, where an empty password keeps next disabled.
  xdotool key Tab space Return Return
  settle

  step "page 2: nickname, password, e-mail, news"
  type_text "Кинолюб Max"
  xdotool key Tab
  type_text "pass"
  # Four characters: Return must not register yet.
  xdotool key Return
  settle
  type_text "word7"
  xdotool key Tab
  xdotool keydown Shift_L key v keyup Shift_L
  # A bare modifier press types nothing.
  xdotool key Shift_L Control_L
  type_text "iewer@Example.org"
  xdotool key Tab space
  settle
  step "page 2: Return registers"
  xdotool key Return
  await_request 30 '^code=1'
  wait_until 30 wizard_has_waited || session_fail "page 3 still waits for the server"

  step "page 3: the copy button, then Done"
  xdotool windowfocus --sync "$wizard"
  # Once the page has waited, the keyboard is on the copy button.
  xdotool key space
  settle
  xdotool key Return
  wait_until 20 no_window "$wizard_name" || session_fail "the wizard did not close on Done"
  wizard=""
  check "no box after the registration" no_other_window

  step "the copied code pasted into the add-friend question"
  open_add_friend
  xdotool key ctrl+v
  type_text "9"
  xdotool key Return
  wait_until 10 no_window "$add_friend_name" || session_fail "the add-friend question did not close"
  await_request 30 $'^code=2\tlogin=7001\taccount=ok\tfriend=70019\t'
  check "no box after the addition" no_other_window
  # The contact-list fetch comes with the minute's timer (2 s here).
  await_request 30 $'^code=3\tlogin=7001\taccount=ok\t'

  restart_and_close
  check "one registration, with the typed fields" server_has \
    $'^code=1\tlogin=0\tversion=100\tsize=452\tnick=Кинолюб Max\temail=Viewer@Example.org\tnews=1\tpassword_length=9\tnew=7001\tresult=1$' 1
  check "the exchanges that followed logged in with the new account" \
    server_has $'^code=3\tlogin=7001\taccount=ok\t'
  check "no request was refused" server_has 'account=refused' 0
  check "login is the new code" var_is login 7001
  check "password is the one typed" var_is password password7
  check "NickName is the one typed" var_is NickName "Кинолюб Max"
  check "UseInternet is 1" var_is UseInternet 1
  check "the pasted friend is listed" friends_have $'70019\tstate=[012]\t.*'
}

# The existing-account path with the mouse: a wrong password first, then the right one; the
# code typed as "$1F".
scenario_register_mouse() {
  server_start --account 31 secret31 "Old Account"
  start_program "$program"

  step "the friends tab and its account button, clicked"
  click_at $(friends_tab)
  settle
  click_at $(account_button)
  wizard=$(window_named "$wizard_name")

  step "page 1: terms ticked, Next; page 2: Back"
  click_at $(terms_box) "$wizard"
  settle
  click_at $(wizard_button next) "$wizard"
  settle
  click_at $(wizard_button back) "$wizard"
  settle

  step "page 1: an existing account, Next"
  click_at $(existing_account) "$wizard"
  settle
  click_at $(wizard_button next) "$wizard"
  settle

  step "page 4: the code, a wrong password, Registration"
  click_at $(code_field) "$wizard"
  type_text "\$1F"
  click_at $(password_field) "$wizard"
  type_text "wrong1"
  click_at $(wizard_button next) "$wizard"
  await_request 30 $'^code=3\tlogin=31\taccount=refused'
  click_box_ok
  check "the wizard stays open after a refusal" has_window "$wizard_name"

  step "page 4: the right password, Registration clicked twice quickly"
  click_at $(password_field) "$wizard"
  xdotool key ctrl+a
  type_text "secret31"
  xdotool mousemove --window "$wizard" $(wizard_button next) click --repeat 2 --delay 80 1
  wait_until 30 no_window "$wizard_name" || session_fail "the wizard did not close after the account was accepted"
  wizard=""
  settle
  check "no box after the account was accepted" no_other_window

  step "the friends toolbar is there: its add button asks, Escape cancels"
  open_add_friend
  xdotool key Escape
  wait_until 10 no_window "$add_friend_name" || session_fail "Escape did not close the add-friend question"
  check "no box after Escape" no_other_window

  restart_and_close
  check "no registration was sent" server_has '^code=1' 0
  check "the refused password was asked once" server_has 'account=refused' 1
  check "the account was checked with the typed code as a number" server_has $'^code=3\tlogin=31\taccount=ok\t'
  check "login is the code in decimal" var_is login 31
  check "password is the second one" var_is password secret31
  check "UseInternet is 1" var_is UseInternet 1
  check "no NickName is stored" var_is NickName ""
  check "no friend was added" friend_count 0
}

# The server knows the user (4242) and a friend to be (4711); the program starts on a catalogue
# with the user's account and makes its first contact-list fetch.
start_with_a_friend_to_be() {
  server_start --account 4242 secret42 "Me Myself" --account 4711 secret47 "Кинозал 47"
  mkdir -p "$HOME/Documents"
  "$probe" account "$catalogue" 4242 secret42 || session_fail "the catalogue with an account could not be made"
  start_program "$program"
  await_request 30 $'^code=3\tlogin=4242\taccount=ok\tentries=0'
}

# A friend added through the toolbar with typed digits, confirmed by the next contact-list
# fetch, the friend's films downloaded.
scenario_add_friend() {
  start_with_a_friend_to_be

  step "the friends tab"
  click_at $(friends_tab)
  settle

  step "add: letters are refused with one box"
  open_add_friend
  type_text "abc"
  xdotool key Return
  click_box_ok
  step "add: the own code is refused with one box"
  open_add_friend
  type_text "4242"
  xdotool key Return
  click_box_ok

  step "add: the button clicked twice quickly opens one question; digits typed, Enter"
  xdotool mousemove --window "$main_window" $(add_friend_button) click --repeat 2 --delay 80 1
  local dialog
  dialog=$(window_named "$add_friend_name")
  settle
  check "one question, not two" other_windows 1
  xdotool windowfocus --sync "$dialog"
  type_text "47"
  xdotool key Shift_L Control_L
  type_text "11"
  xdotool key Return
  wait_until 10 no_window "$add_friend_name" || session_fail "the add-friend question did not close"
  await_request 30 $'^code=2\tlogin=4242\taccount=ok\tfriend=4711\tresult=1$'
  check "no box after the addition" no_other_window

  step "the contact list confirms the friend, the friend's films come"
  # The fetch and the download come with the minute's exchange timer (2 s here); the download
  # that tick brings may run before the fetch has confirmed the friend, and so wait for the next.
  await_request 30 $'^code=3\tlogin=4242\taccount=ok\tentries=1'
  await_request 30 $'^code=6\tlogin=4242\taccount=ok\tfriend=4711\t'
  settle
  check "no box after the exchanges" no_other_window

  restart_and_close
  check "nothing else was added" server_has '^code=2' 1
  check "no request was refused" server_has 'account=refused' 0
  check "the friend is confirmed, with the server's nickname" friends_have $'4711\tstate=2\tКинозал 47'
  check "and is the only friend" friend_count 1
  check "the friend's film is stored" friend_films_have $'owner=4711\tquality=2\tcount=1\tReceived Film 4711$'
}

server_dialog_name='^Сервер каталогов'

# File, Catalogue Server... from the keyboard: a wrong address is explained and asked again, a
# good one takes the next exchange there and is kept for the next start.
scenario_server_address() {
  server_start --account 4242 secret42 "Me Myself"
  local port
  port=$(head -n 1 "$work/server.port")
  # Nothing listens on the discard port: the program starts pointed at no server.
  "$probe" setting server "127.0.0.1:9" || session_fail "the server setting could not be written"
  mkdir -p "$HOME/Documents"
  "$probe" account "$catalogue" 4242 secret42 || session_fail "the catalogue with an account could not be made"
  start_program "$program"

  step "File, Catalogue Server... by its mnemonics"
  xdotool windowfocus --sync "$main_window"
  xdotool key alt+f
  await_popup TBXSubmenuItemFile || session_fail "Alt+F opened no File menu"
  xdotool key s
  local dialog
  dialog=$(window_named "$server_dialog_name")
  xdotool windowfocus --sync "$dialog"
  xdotool key ctrl+a
  type_text "nowhere"
  xdotool key Return
  wait_until 10 no_window "$server_dialog_name" || session_fail "the question did not close on Return"
  wait_until 20 other_windows 1 || session_fail "no box explained the wrong address"
  settle
  check "one box, not more" other_windows 1
  local box
  box=$(visible_windows '.' | grep -vx "$main_window" | tail -n 1)
  xdotool windowfocus --sync "$box"
  xdotool key Return

  step "asked again: the scripted server's address"
  dialog=$(window_named "$server_dialog_name")
  xdotool windowfocus --sync "$dialog"
  xdotool key ctrl+a
  type_text "127.0.0.1:$port"
  xdotool key Return
  wait_until 10 no_window "$server_dialog_name" || session_fail "the question did not close on Return"
  settle
  check "no box after a good address" no_other_window

  input_film "Sent There"
  await_request 30 $'^code=5\tlogin=4242\taccount=ok'
  restart_and_close
  check "the address is kept in the settings" \
    grep -qx "server=127.0.0.1:$port" "$HOME/.config/Tallowmere/Reelbook.conf"
}

# Started as a desktop starts it on a double click: with a catalogue on its command line. The
# About box comes from the Help menu's mnemonic, twice, and closes on Return; the file named is
# the one remembered for the next start without a name. (That it is the same box each time, xdotool
# cannot tell: the widget tests check it.)
scenario_desktop_start() {
  local file="$HOME/Фильмы/Мои фильмы.cgdb"
  mkdir -p "$(dirname "$file")"
  "$probe" sample "$file" >/dev/null || session_fail "the sample catalogue could not be made"
  local films
  films=$("$probe" list "$file" | wc -l)
  start_program "$program" "$file"
  check "the window shows the catalogue named on the command line" has_window '^Мои фильмы\.cgdb - Reelbook$'
  check "no default catalogue is made" test ! -e "$catalogue"

  local time box
  for time in 1 2; do
    step "Help, About by its mnemonic ($time)"
    xdotool windowfocus --sync "$main_window"
    xdotool key alt+h
    await_popup TBXSubmenuItemHelp || session_fail "Alt+H opened no Help menu"
    xdotool key Return
    box=$(window_named '^About$')
    check "one box, not more ($time)" other_windows 1
    xdotool windowfocus --sync "$box"
    xdotool key Return
    wait_until 10 no_window '^About$' || session_fail "the About box did not close on Return"
    settle
  done

  step "close"
  check "the program ends cleanly on File, Exit" close_program
  check "the file named is remembered" \
    grep -qxF "LastFile=$file" "$HOME/.config/Tallowmere/Reelbook.conf"
  echo "-- start again without a name"
  start_program "$program"
  check "the remembered catalogue opens again" has_window '^Мои фильмы\.cgdb - Reelbook$'
  check "still no default catalogue" test ! -e "$catalogue"
  step "close again"
  check "the program ends cleanly the second time" close_program
  check "the sample's films are all there" test "$("$probe" list "$file" | wc -l)" -eq "$films" -a "$films" -gt 0
}

# --- The column layout: the Columns menu, a column dragged by its header, Hide Captions.

settings_file() {
  echo "$HOME/.config/Tallowmere/Reelbook.conf"
}

# setting_is NAME VALUE: the settings file holds NAME=VALUE.
setting_is() {
  grep -qx "$1=$2" "$(settings_file)" || {
    echo "$1 is \"$(grep "^$1=" "$(settings_file)" | cut -d= -f2-)\", expected \"$2\"" >&2
    return 1
  }
}

# none_stored PREFIX: no setting's name starts with PREFIX.
none_stored() {
  ! grep -q "^$1" "$(settings_file)" 2>/dev/null
}

# The stored positions of the own movies grid, one line each.
column_positions() {
  grep -E '^ColumnPos[0-9]+=' "$(settings_file)" | LC_ALL=C sort
}
position_count_is() {
  [[ $(column_positions | grep -c .) == "$1" ]]
}
positions_are() {
  [[ $(column_positions) == "$1" ]]
}
positions_differ() {
  ! positions_are "$1"
}

columns_menu() { place TBSIColumns; }
hide_captions_button() { place TBXHideCaptions; }

# header_at COLUMN QUARTERS: "X Y" in the own movies grid's header, QUARTERS quarters into COLUMN.
header_at() {
  program_sync
  awk -F'\t' -v w="$main_window" -v c="$1" -v q="$2" '
    $1 == "column" && $2 == w && $3 == "NextGrid1" && $4 == c { x = int($5 + ($6 - $5) * q / 4) }
    $1 == "rows" && $2 == w && $3 == "NextGrid1" { y = int($4 + $5 / 2) }
    END { if (x == "" || y == "") exit 1; print x, y }' "$(geometry_file)" ||
    session_fail "the own movies grid shows no column $1"
}

# drag_header COLUMN TARGET: COLUMN's header pressed and dropped past the middle of TARGET's,
# moved in steps: the column then sits right of TARGET.
drag_header() {
  local x y to ty k
  read -r x y < <(header_at "$1" 2)
  read -r to ty < <(header_at "$2" 3)
  xdotool mousemove --window "$main_window" "$x" "$y" mousedown 1
  for ((k = 1; k <= 10; k++)); do
    xdotool mousemove --window "$main_window" $((x + (to - x) * k / 10)) "$y"
    settle
  done
  xdotool mouseup 1
  settle
}

scenario_columns() {
  start_program "$program"

  step "Columns, Own Movies, the third item (Носитель) from the keyboard"
  click_at $(columns_menu)
  await_popup TBSIColumns || session_fail "the Columns menu did not open"
  xdotool key Down Right
  await_popup TBXOwnMovies || session_fail "the Own Movies submenu did not open"
  # A bare modifier on the way picks nothing.
  xdotool key Down Shift_L Down Control_L
  xdotool key Return
  settle
  check "no box after the menu" no_other_window
  check "hiding from the menu stores nothing yet" none_stored ColumnPos

  step "the title column dragged by its header to the right of Качество"
  drag_header NxTextFilmName NxComboBoxFilmQuality
  check "the move stores every position of the grid" position_count_is 23
  check "the column hidden from the menu is stored as hidden" setting_is ColumnPos2 -1
  check "the columns hidden as designed are stored as hidden" \
    eval 'setting_is ColumnPos12 -1 && setting_is ColumnPos14 -1 && setting_is ColumnPos15 -1'
  check "the title column has moved" none_stored ColumnPos1=1$
  check "the friends grid's layout is left alone" none_stored G2ColumnPos

  step "Hide Captions: a quick second click, then one more click"
  xdotool mousemove --window "$main_window" $(hide_captions_button) click --repeat 2 --delay 80 1
  settle
  check "the quick second click switched back" setting_is HideCaptions 0
  click_at $(hide_captions_button)
  settle
  check "the compact view is stored" setting_is HideCaptions 1

  step "close"
  check "the program ends cleanly on File, Exit" close_program
  local positions
  positions=$(column_positions)

  echo "-- start again"
  start_program "$program"
  check "the program starts again without any box" no_other_window
  step "close again"
  check "the program ends cleanly the second time" close_program
  check "restoring the layout wrote no other positions" positions_are "$positions"
  check "the compact view is kept" setting_is HideCaptions 1

  echo "-- start a third time"
  start_program "$program"
  # The switch came up pressed: one click releases it.
  step "Hide Captions clicked once"
  click_at $(hide_captions_button)
  settle
  check "the wide view is stored" setting_is HideCaptions 0
  # A move writes what the grid shows: the column hidden in the first run is still hidden.
  step "the row-number column dragged to the right of the title"
  drag_header NxIncrement NxTextFilmName
  check "the column hidden in the first run stayed hidden" setting_is ColumnPos2 -1
  check "the positions were written again" positions_differ "$positions"
  check "the program ends cleanly the third time" close_program
}

# The Language menu from the keyboard: the stored choice comes up (named in other letter case),
# Alt+L, Down and Return take the second language, which is stored at once, and the program goes
# on in it; Alt+L and Return take the first back, and the next start comes up in that.
langfile_is() {
  grep -qx "LangFile=$1" "$HOME/.config/Tallowmere/Reelbook.conf"
}

scenario_language() {
  "$probe" setting LangFile english.INI || session_fail "the language setting could not be written"
  start_program "$program"
  check "the stored choice is written back as the file is named" langfile_is English.ini

  step "a bare Alt, then Language, second item, by the keyboard"
  xdotool windowfocus --sync "$main_window"
  xdotool key alt
  settle
  check "a bare Alt changes nothing" langfile_is English.ini
  xdotool key alt+l
  await_popup TBLanguage || session_fail "Alt+L opened no Language menu"
  xdotool key Down Return
  wait_until 10 langfile_is Russian.ini || true
  check "the new language is stored at once" langfile_is Russian.ini
  check "no box" no_other_window
  input_film "Фильм после смены языка"

  step "back to the first language"
  xdotool windowfocus --sync "$main_window"
  xdotool key alt+l
  await_popup TBLanguage || session_fail "Alt+L opened no Language menu"
  xdotool key Return
  wait_until 10 langfile_is English.ini || true
  check "the first language is stored again" langfile_is English.ini
  input_film "Film in English"
  restart_and_close
  check "the choice is kept over the restart" langfile_is English.ini
  check "both films typed after the switches are stored" expect_names "Film in English" "Фильм после смены языка"
}

# Places in the own movies tab's search panel: the search box and its clear button.
search_box() { place Edit1; }
clear_search_button() { place bbtnSearch; }

# Searches typed into the search panel while films are added and deleted; the search only
# hides rows, so the catalogue must hold every film but the one deleted from a narrowed grid.
scenario_search() {
  start_program "$program"
  add_movies "Alpha Centauri" "Beta" "Ёлка Зелёная" "alphabet soup"

  step "a search typed into the search box, Shift for capitals, bare modifiers"
  click_at $(search_box)
  settle
  type_text "ALPHA"
  xdotool key Shift_L Control_L
  settle
  check "no box after the search" no_other_window

  # Shown while the search that hides it still stands, stored all the same.
  input_film "Bravo 3"

  step "narrowed to one film, which is deleted with Delete and Return"
  click_at $(search_box)
  settle
  xdotool key ctrl+a
  type_text "bEtA"
  settle
  click_at $(row_title 1)
  settle
  xdotool key Delete
  wait_until 10 other_windows 1 || session_fail "Delete asked nothing"
  local box
  box=$(visible_windows '.' | grep -vx "$main_window" | tail -n 1)
  xdotool windowfocus --sync "$box"
  xdotool key Return
  wait_until 10 no_other_window || session_fail "the question did not close on Return"
  settle

  step "Cyrillic typed in the other case"
  click_at $(search_box)
  settle
  xdotool key ctrl+a
  type_text "ёЛКА"
  settle

  step "the clear button clicked twice quickly"
  xdotool mousemove --window "$main_window" $(clear_search_button) click --repeat 2 --delay 80 1
  settle
  check "no box after clearing the search" no_other_window

  restart_and_close
  check "every film is stored but the one deleted while shown" \
    expect_names "Alpha Centauri" "Ёлка Зелёная" "alphabet soup" "Bravo 3"
}

# --- A start that opens no catalogue: the box, then the window of the choice.

# start_unwatched: the program started without waiting for its main window.
start_unwatched() {
  rm -f "$(geometry_file)"
  (cd "$work" && exec "$program" >>"$work/program.log" 2>&1) &
  program_pid=$!
}

last_file_is() {
  [[ $(sed -n 's/^LastFile=//p' "$HOME/.config/Tallowmere/Reelbook.conf") == "$1" ]]
}

# The error box of the start, answered with Return; then the window of the choice is up, its
# id in choice_window.
choice_window=""
through_the_box_to_the_choice() {
  local box
  box=$(window_named '^Ошибка$' 60)
  check "LastFile is left alone while the box is up" last_file_is "$1"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  wait_until 10 window_gone "$box" || session_fail "the box did not close on Return"
  choice_window=$(window_named '^Reelbook$' 20)
  check "no main window behind the choice" no_window ' - Reelbook$'
}

# The last catalogue is gone and the default one is damaged: nothing opens by itself.
scenario_start_choice() {
  local gone=$HOME/Documents/Gone.cgdb other=$HOME/Documents/Other.cgdb choice status
  mkdir -p "$HOME/Documents"
  "$probe" sample "$other" >/dev/null || session_fail "the other catalogue could not be made"
  printf 'This is a letter, not a catalogue.\n' >"$catalogue"
  cp "$catalogue" "$work/damaged.copy"
  "$probe" setting LastFile "$gone" || session_fail "the LastFile setting could not be written"

  echo "-- a start that opens nothing, ended by the session while the choice is up"
  start_unwatched
  through_the_box_to_the_choice "$gone"
  kill -TERM "$program_pid"
  check "the session's signal ends the program behind the choice" wait_until 10 eval '! program_alive'
  status=0
  wait "$program_pid" || status=$?
  program_pid=""
  check "the start ended as failed" test "$status" = 1
  check "LastFile still names the catalogue that is gone" last_file_is "$gone"

  echo "-- the same start; another catalogue opened from the choice"
  start_unwatched
  through_the_box_to_the_choice "$gone"
  choice=$choice_window
  xdotool windowfocus --sync "$choice"
  # Return takes the first choice, another catalogue, in the open dialog.
  xdotool key Return
  local dialog
  dialog=$(window_named '^Открыть$')
  check "the choice gives way to the file dialog" window_gone "$choice"
  xdotool windowfocus --sync "$dialog"
  type_text "$other"
  xdotool key Return
  wait_until 20 no_window '^Открыть$' || session_fail "the file dialog did not close"
  wait_until 30 has_window '^Other\.cgdb - Reelbook$' || session_fail "the other catalogue did not open"
  main_window=$(visible_windows ' - Reelbook$' | head -n 1)
  wait_until 30 test -s "$(geometry_file)" || session_fail "the program wrote no geometry file"
  program_sync
  check "no box is left" no_other_window
  check "LastFile names the catalogue opened" last_file_is "$other"
  check "the damaged default catalogue is left as it was" cmp -s "$catalogue" "$work/damaged.copy"
  check "the program ends cleanly on File, Exit" close_program

  echo "-- start again"
  start_program "$program"
  check "the next start opens it without any box" no_other_window
  check "the window shows that catalogue" has_window '^Other\.cgdb - Reelbook$'
  check "the program ends cleanly the second time" close_program
}

# selection_is SHOWN [ROWS]: the own grid shows SHOWN rows and exactly the shown rows ROWS
# ("1,3", numbers from 1 in the order shown; none by default) are selected.
selection_is() {
  program_sync
  awk -F'\t' -v w="$main_window" -v n="$1" -v s="${2:-}" '
    $1 == "selection" && $2 == w && $3 == "NextGrid1" { found = 1; ok = $4 == n && $5 == s }
    END { exit !(found && ok) }' "$(geometry_file)"
}

# shown_is SHOWN: the own grid shows SHOWN rows.
shown_is() {
  program_sync
  awk -F'\t' -v w="$main_window" -v n="$1" '
    $1 == "selection" && $2 == w && $3 == "NextGrid1" { found = 1; ok = $4 == n }
    END { exit !(found && ok) }' "$(geometry_file)"
}

# A film added in the input row while a search it does not match stands: it is shown and
# selected all the same, until the search text changes.
scenario_search_added() {
  start_program "$program"
  add_movies "Alpha One" "Beta Two" "Alpha Three"

  step "a search for alpha"
  click_at $(search_box)
  settle
  type_text "alpha"
  settle
  check "the two matching films are shown" wait_until 10 selection_is 2 "1,2"

  input_film "Gamma Four"
  check "the film just added is shown, last, and is the only one selected" wait_until 10 selection_is 3 3

  step "the search text changes"
  click_at $(search_box)
  settle
  xdotool key End BackSpace
  settle
  check "the search narrows the grid again, the hidden film out of the selection" wait_until 10 selection_is 2

  restart_and_close
  check "every film is stored" expect_names "Alpha One" "Beta Two" "Alpha Three" "Gamma Four"
}

# A film's year, director and genres typed into the details panel, each field left with Return
# or a click elsewhere, are in the catalogue after the program is started again.
# details_lines PATTERN COUNT: the probe's details listing has COUNT lines matching PATTERN.
details_lines() {
  [[ $("$probe" details "$catalogue" | grep -cE "$1" || true) == "$2" ]]
}
scenario_details() {
  start_program "$program"
  add_movies "Alien" "Brazil"

  step "Panels, the own movies tab's third panel: the film details"
  click_at $(place PanelsMenu)
  await_popup PanelsMenu || session_fail "the Panels menu did not open"
  xdotool key Down Down Down Return
  settle
  check "the details panel is open and asks for a film" wait_until 10 placed DetailsNote "$main_window"

  step "the first film selected"
  click_at $(row_number 1)
  settle
  check "the details panel shows the film's fields" wait_until 10 placed DetailsYear "$main_window"

  step "the year, with Return"
  click_at $(place DetailsYear)
  settle
  xdotool key ctrl+a
  type_text "1979"
  xdotool key Return
  settle
  step "the director, with Return"
  click_at $(place DetailsDirectors)
  settle
  type_text "Ridley Scott"
  xdotool key Return
  settle
  step "the genres, left for another field"
  click_at $(place DetailsGenres)
  settle
  type_text "Horror, Sci-Fi"
  settle
  click_at $(place DetailsOriginalTitle)
  settle

  step "field terms typed into the search box"
  click_at $(search_box)
  settle
  type_text "director:scott"
  settle
  check "director: shows the film it names" wait_until 10 shown_is 1
  xdotool key ctrl+a
  type_text "year:1970..1980 director:ridley"
  settle
  check "a year range and a director together show the film" wait_until 10 shown_is 1
  xdotool key ctrl+a
  type_text "year:1980..1990"
  settle
  check "a year range the film is not in shows none" wait_until 10 shown_is 0
  xdotool key ctrl+a
  type_text "year:"
  settle
  check "a term without a value shows every film" wait_until 10 shown_is 2
  xdotool key ctrl+a
  type_text "brazil year:1979"
  settle
  check "words and a term must both hold" wait_until 10 shown_is 0
  click_at $(clear_search_button)
  settle
  check "the cleared search shows every film" wait_until 10 shown_is 2
  check "no box after the searches" no_other_window

  step "close"
  check "the program ends cleanly on File, Exit" close_program
  echo "-- start again"
  start_program "$program"
  check "the catalogue opens again without any box" no_other_window
  check "the details panel is open again where it was" wait_until 10 placed DetailsNote "$main_window"
  step "close again"
  check "the program ends cleanly the second time" close_program
  check "one film has the year, the director and the genres" \
    details_lines $'\tyear=1979\tdirectors=Ridley Scott\tgenres=Horror, Sci-Fi$' 1
  check "the other film has none" details_lines $'\tyear=0\tdirectors=\tgenres=$' 1
}

# --- A changed server certificate: declined, the status bar says the exchanges are paused;
# File > Catalogue Server... shows the certificate refused, accepting it resumes them.

# make_certificate NAME: a self-signed certificate NAME.pem with its key NAME.key in the work
# folder; prints its SHA-256 fingerprint as the program keeps it.
make_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -keyout "$work/$1.key" -out "$work/$1.pem" 2>/dev/null || session_fail "openssl made no certificate"
  openssl x509 -in "$work/$1.pem" -noout -fingerprint -sha256 | sed 's/^.*=//'
}
# trusted FINGERPRINT: the settings trust it for a server.
trusted() {
  grep -qF "$1" "$(settings_file)" 2>/dev/null
}
status_sign_shown() { placed ExchangeStatusSign "$main_window"; }

scenario_certificate_review() {
  command -v openssl >/dev/null || session_fail "openssl is missing (scripts/deps.sh installs it)"
  local first second port
  first=$(make_certificate first)
  second=$(make_certificate second)
  server_start --account 4242 secret42 "Me Myself" --tls "$work/first.pem" "$work/first.key"
  port=$(head -n 1 "$work/server.port")
  "$probe" setting ServerTls 1 || session_fail "the TLS setting could not be written"
  mkdir -p "$HOME/Documents"
  "$probe" account "$catalogue" 4242 secret42 || session_fail "the catalogue with an account could not be made"
  start_program "$program"

  step "the first certificate is trusted on first use"
  await_request 30 $'^code=3\tlogin=4242'
  check "the first certificate is trusted" wait_until 10 trusted "$first"
  check "no sign while the exchanges run" eval '! status_sign_shown'

  step "the server's owner changes its certificate"
  server_stop
  : >"$work/server.log"
  "$server" "$work/server.log" --account 4242 secret42 "Me Myself" --tls "$work/second.pem" "$work/second.key" \
    --port "$port" >"$work/server.port" 2>"$work/server.err" &
  server_pid=$!
  wait_until 10 test -s "$work/server.port" || session_fail "the scripted server did not start again: $(cat "$work/server.err")"

  step "No to the changed certificate"
  wait_until 30 other_windows 1 || session_fail "no box told of the changed certificate"
  settle
  check "one box, not more" other_windows 1
  local box
  box=$(visible_windows '.' | grep -vx "$main_window" | tail -n 1)
  xdotool windowfocus --sync "$box"
  xdotool key Escape
  wait_until 10 no_other_window || session_fail "the box did not close on Escape"
  check "the status bar says the exchanges are paused" wait_until 10 status_sign_shown
  check "the old certificate stays trusted" trusted "$first"
  check "the new one is not" eval '! trusted "$second"'
  check "nothing went to the server" eval '! server_has .'
  check "no box again" no_other_window

  step "File, Catalogue Server...: the refused certificate reviewed and trusted"
  xdotool windowfocus --sync "$main_window"
  xdotool key alt+f
  await_popup TBXSubmenuItemFile || session_fail "Alt+F opened no File menu"
  xdotool key s
  local dialog
  dialog=$(window_named "$server_dialog_name")
  check "the dialog shows the trusted certificate" placed TrustedCertificate "$dialog"
  check "the dialog shows the refused certificate" placed RefusedCertificate "$dialog"
  click_at $(place AcceptCertificate "$dialog") "$dialog"
  check "the refused certificate is no longer offered" wait_until 10 eval '! placed AcceptCertificate "$dialog"'
  check "the new certificate is trusted" wait_until 10 trusted "$second"
  xdotool windowfocus --sync "$dialog"
  xdotool key Return
  wait_until 10 no_window "$server_dialog_name" || session_fail "the dialog did not close on Return"

  step "the exchanges resume"
  await_request 30 $'^code=3\tlogin=4242'
  check "the sign is gone once the server answered" wait_until 10 eval '! status_sign_shown'
  check "no box after accepting" no_other_window
  check "the program ends cleanly on File, Exit" close_program
}

# --- Deleting a friend: the question first, then the friend's films leave the catalogue.

# grid_shows_column GRID COLUMN: the grid shows the column.
grid_shows_column() {
  program_sync
  awk -F'\t' -v w="$main_window" -v g="$1" -v c="$2" '$1 == "column" && $2 == w && $3 == g && $4 == c { f = 1 }
    END { exit !f }' "$(geometry_file)"
}
# copies_of CODE COUNT: the catalogue holds COUNT present copies of owner CODE.
copies_of() {
  [[ $("$probe" copies "$catalogue" "$1" | grep -c .) == "$2" ]]
}
# ask_delete_friend: the friend chosen in the list, Delete clicked, the question waited for.
ask_delete_friend() {
  click_at $(place ListViewFriends:1)
  settle
  click_at $(place TBXItem23)
  wait_until 20 eval '! box_count 0' || session_fail "deleting a friend asked nothing"
  settle
}
# friend_listed: the friends list has an entry besides the all-friends one.
friend_listed() {
  placed ListViewFriends:1 "$main_window"
}
# fetches_above COUNT: the server has had more than COUNT contact-list fetches.
fetches_above() {
  (($(grep -c $'^code=3\t' "$work/server.log") > $1))
}

# A confirmed friend with a downloaded film: No keeps everything; Yes with "don't show me
# again" ticked sends the deletion, and the friend's film leaves the catalogue.
scenario_delete_friend() {
  start_with_a_friend_to_be

  step "the friends tab; a friend added, confirmed, the friend's film downloaded"
  click_at $(friends_tab)
  settle
  open_add_friend
  type_text "4711"
  xdotool key Return
  wait_until 10 no_window "$add_friend_name" || session_fail "the add-friend question did not close"
  await_request 30 $'^code=3\tlogin=4242\taccount=ok\tentries=1'
  await_request 30 $'^code=6\tlogin=4242\taccount=ok\tfriend=4711\t'
  local fetches
  fetches=$(grep -c $'^code=3\t' "$work/server.log")
  wait_until 30 fetches_above "$fetches" || session_fail "no contact-list fetch followed the download"
  settle
  check "the friends grid shows the owner column" grid_shows_column NextGrid2 NxTextOwner2

  step "closed and started again: the friend's film is in the catalogue"
  check "the program ends cleanly" close_program
  check "the friend's film is stored" copies_of 4711 1
  start_program "$program"
  click_at $(friends_tab)
  settle

  step "Delete asks; Escape answers No and keeps the friend"
  local box
  ask_delete_friend
  check "one question, not more" box_count 1
  box=$(boxes | tail -n 1)
  xdotool windowfocus --sync "$box"
  xdotool key Escape
  wait_until 10 box_count 0 || session_fail "the question did not close on Escape"
  settle
  check "the friend is still listed" friend_listed
  check "no deletion was sent" server_has '^code=4' 0

  step "Delete asks again; the box ticked with the mouse, Return answers Yes"
  ask_delete_friend
  check "one question again" box_count 1
  box=$(boxes | tail -n 1)
  click_at $(place_left "Don't show me again" "$box") "$box"
  settle
  xdotool windowfocus --sync "$box"
  xdotool key Return
  wait_until 10 box_count 0 || session_fail "the question did not close on Return"
  await_request 30 $'^code=4\tlogin=4242\taccount=ok\tfriend=4711\tresult=1$'
  # A fetch after the deletion's reply: the reply has been applied by then.
  fetches=$(grep -c $'^code=3\t' "$work/server.log")
  wait_until 30 fetches_above "$fetches" || session_fail "no contact-list fetch followed the deletion"
  settle
  check "the friend has left the list" eval '! friend_listed'
  check "the answer is remembered" setting_is AskDeleteFriend 1

  restart_and_close
  check "one deletion was sent" server_has '^code=4' 1
  check "no friend is listed" friend_count 0
  check "the friend's film has left the catalogue" copies_of 4711 0
  check "no confirmed friend's film is left" eval '! friend_films_have .'
}

# Over-long input stops at the columns' lengths: a 1,000-character folder name typed into the
# prompt keeps 900, a 301-character line in Add Movie(s) is stored cut to 300 and told once.
scenario_long_input() {
  start_program "$program"
  local long_folder long_title
  long_folder=$(printf 'f%.0s' {1..1000})
  long_title=$(printf 't%.0s' {1..301})

  step "a 1,000-character folder name"
  click_at $(add_folder_button)
  local prompt
  prompt=$(window_named '^Добавление папки$' 10)
  xdotool windowfocus --sync "$prompt"
  xdotool key ctrl+a
  TYPE_DELAY=1 type_text "$long_folder"
  xdotool key Return
  wait_until 10 no_window '^Добавление папки$' || session_fail "the folder name prompt did not close"
  settle
  check "no box after adding the folder" no_other_window

  add_movies "$long_title" "Short title"
  check "Add Movie(s) tells of the cut line in an information box" wait_until 20 has_window '^Информация$'
  click_box_ok
  check "no other box" no_other_window

  restart_and_close
  check "the folder name is stored cut to 900 characters" \
    [ "$("$probe" folders "$catalogue")" == "2${tab}parent=0${tab}${long_folder:0:900}" ]
  check "the long line is stored cut to 300 characters" expect_names "${long_title:0:300}" "Short title"
}

# File, Save As on a catalogue with an account, through the real dialog: the copy goes on
# uploading under the account; the original, opened again, tells once that its account went
# to the copy and sends nothing under it any more.
scenario_save_as_account() {
  server_start --account 4242 secret42 "Me Myself"
  mkdir -p "$HOME/Documents"
  "$probe" account "$catalogue" 4242 secret42 || session_fail "the catalogue with an account could not be made"
  local copy=$HOME/Documents/Копия.cgdb
  start_program "$program"
  input_film "Before The Copy"
  await_request 30 $'^code=5\tlogin=4242\taccount=ok'

  step "File, Save As by its mnemonics, the copy's name typed"
  xdotool windowfocus --sync "$main_window"
  xdotool key alt+f
  await_popup TBXSubmenuItemFile || session_fail "Alt+F opened no File menu"
  xdotool key a
  local dialog
  dialog=$(window_named '^Сохранить как$')
  xdotool windowfocus --sync "$dialog"
  type_text "$copy"
  xdotool key Return
  wait_until 20 no_window '^Сохранить как$' || session_fail "the Save As dialog did not close"
  check "the window shows the copy" wait_until 20 has_window '^Копия\.cgdb - Reelbook$'
  settle
  check "no box after Save As" no_other_window
  input_film "In The Copy"
  check "the copy uploads under the account" wait_until 30 server_has $'^code=5\tlogin=4242\taccount=ok' 2
  # Uploads of the same account from now on would be the original's.
  local sent_before
  sent_before=$(grep -c . "$work/server.log")

  step "File Open on the original: one box says where its account went"
  xdotool windowfocus --sync "$main_window"
  xdotool key ctrl+o
  dialog=$(window_named '^Открыть$')
  xdotool windowfocus --sync "$dialog"
  type_text "$catalogue"
  xdotool key Return
  wait_until 20 no_window '^Открыть$' || session_fail "the file dialog did not close"
  check "the window shows the original" wait_until 20 has_window '^Dored\.cgdb - Reelbook$'
  click_box_ok
  input_film "In The Original"
  step "the friends tab offers a new account"
  click_at $(friends_tab)
  settle
  check "the account button is shown" placed BitBtn3 "$main_window"

  step "closed and started again on the original: nothing more is said"
  check "the program ends cleanly on File, Exit" close_program
  start_program "$program"
  check "the original opens again" has_window '^Dored\.cgdb - Reelbook$'
  settle
  check "no box the second time" no_other_window
  check "the program ends cleanly the second time" close_program
  check "the original sent nothing under the account" \
    test "$(tail -n +"$((sent_before + 1))" "$work/server.log" | grep -c $'login=4242\t')" = 0
  check "the original notes the copy" var_is AccountMovedTo "$copy"
  check "the copy keeps the account" test "$("$probe" var "$copy" login)" = 4242
  check "the copy has no note" test -z "$("$probe" var "$copy" AccountMovedTo)"
  check "the film added in the original is stored there" listing_has 'In The Original$' 1
}

# --- View > Covers: the own films as a wall of covers, chosen from the menu with the keys;
# a double click on a tile opens the details; the choice is kept over a restart; View > List
# brings the grid back.
view_entry() {
  step "View, entry $1"
  click_at $(place TBView)
  await_popup TBView || session_fail "the View menu did not open"
  local down
  for ((down = 0; down < $1; down++)); do xdotool key Down; done
  xdotool key Return
  settle
}
wall_shown() { placed CoverWall:1 "$main_window" && ! placed NextGrid1:header "$main_window"; }
list_shown() { placed NextGrid1:header "$main_window" && ! placed CoverWall "$main_window"; }

scenario_cover_wall() {
  start_program "$program"
  add_movies "Alien" "Brazil"
  check "the list shows at first" list_shown

  view_entry 2
  check "View, Covers shows the films as tiles in place of the list" wait_until 10 wall_shown

  step "a double click on the second tile"
  xdotool mousemove --window "$main_window" $(place CoverWall:1) click --repeat 2 --delay 80 1
  settle
  check "the details panel opens on it" wait_until 10 placed DetailsYear "$main_window"

  step "close"
  check "the program ends cleanly on File, Exit" close_program
  echo "-- start again"
  start_program "$program"
  check "the catalogue opens again without any box" no_other_window
  check "the covers show again" wait_until 10 wall_shown

  view_entry 1
  check "View, List brings the list back" wait_until 10 list_shown
  step "close again"
  check "the program ends cleanly the second time" close_program
  check "the films are still there" expect_names "Alien" "Brazil"
}

# --- Backups: a changed catalogue is backed up as the program closes; File > Restore Backup...
# restores the newest as a new file beside the catalogue and opens it.
backups=$HOME/.local/share/Tallowmere/Reelbook/backups
backup_count() { find "$backups" -maxdepth 1 -regextype posix-extended -regex '.*/Dored-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.cgdb' 2>/dev/null | wc -l; }
backup_count_is() { [[ $(backup_count) == "$1" ]]; }
holds_title() { "$probe" list "$1" | cut -f8- | grep -qx "$2"; }
restored_file() { find "$HOME/Documents" -maxdepth 1 -name 'Dored-restored-*.cgdb' | head -n 1; }
lacks_title() { ! holds_title "$1" "$2"; }
restored_backups() { find "$backups" -maxdepth 1 -name 'Dored-restored-*.cgdb'; }
restored_backups_are() { [[ $(restored_backups | wc -l) == "$1" ]]; }

scenario_backups() {
  start_program "$program"
  step "close unchanged: no backup"
  check "the program ends cleanly on File, Exit" close_program
  check "no backup of an unchanged catalogue" backup_count_is 0

  start_program "$program"
  input_film "Backed Up"
  step "close after a change"
  check "the program ends cleanly on File, Exit" close_program
  check "one backup of the changed catalogue" backup_count_is 1
  local backup
  backup=$(find "$backups" -maxdepth 1 -name 'Dored-*.cgdb' | head -n 1)
  check "the backup holds the film" holds_title "$backup" "Backed Up"

  start_program "$program"
  input_film "After The Backup"
  step "File, Restore Backup... from the keyboard; Return restores the newest"
  xdotool windowfocus --sync "$main_window"
  xdotool key alt+f
  await_popup TBXSubmenuItemFile || session_fail "Alt+F opened no File menu"
  # New, Open, Save As, Restore Backup.
  xdotool key Down Down Down Return
  local dialog
  dialog=$(window_named '^Восстановление из резервной копии$')
  xdotool windowfocus --sync "$dialog"
  xdotool key Return
  wait_until 20 no_window '^Восстановление из резервной копии$' || session_fail "the restore dialog did not close"
  check "the window shows the restored file" wait_until 20 has_window '^Dored-restored-[0-9]{8}-[0-9]{6}\.cgdb - Reelbook$'
  settle
  check "no box after the restore" no_other_window
  check "the catalogue left after a change is backed up as well" backup_count_is 2
  step "close the restored file"
  check "the program ends cleanly on File, Exit" close_program
  local restored
  restored=$(restored_file)
  check "the restored file is beside the catalogue" test -n "$restored"
  check "the restored file holds the backup's film" holds_title "$restored" "Backed Up"
  check "the restored file is the backup's, not the catalogue's" lacks_title "$restored" "After The Backup"
  check "the catalogue keeps both films" expect_names "Backed Up" "After The Backup"

  echo "-- the session's signal after a change: the orderly close backs up too"
  start_program "$program"
  input_film "Before The Signal"
  local status=0
  kill -TERM "$program_pid"
  check "the session's signal ends the program" wait_until 20 eval '! program_alive'
  wait "$program_pid" || status=$?
  program_pid=""
  check "the program ended cleanly on the signal" test "$status" = 0
  check "the restored file is backed up at the signal's close" restored_backups_are 1
  check "its backup holds the film typed last" holds_title "$(restored_backups | head -n 1)" "Before The Signal"
}

# file_entry N: the Nth entry of the File menu.
file_entry() {
  step "File, entry $1"
  xdotool windowfocus --sync "$main_window"
  click_at $(place TBXSubmenuItemFile)
  await_popup TBXSubmenuItemFile || session_fail "the File menu did not open"
  local down
  for ((down = 0; down < $1; down++)); do xdotool key Down; done
  xdotool key Return
  settle
}
# choose_in_file_dialog TITLE FILE: FILE typed into the real file dialog named TITLE.
choose_in_file_dialog() {
  local dialog
  dialog=$(window_named "^$1\$")
  xdotool windowfocus --sync "$dialog"
  type_text "$2"
  xdotool key Return
  wait_until 20 no_window "^$1\$" || session_fail "the file dialog $1 did not close"
}
own_film_count() { listing | wc -l; }
films_are() { [[ $(own_film_count) == "$1" ]]; }

# import_steps FILE: File, Import..., FILE chosen in the real file dialog, its column mapping
# confirmed, the options taken as they are, up to the preview.
import_steps() {
  file_entry 5
  wizard=$(window_named '^Импорт фильмов$')
  step "Import: the file chosen in the file dialog"
  click_at $(place chooseFiles "$wizard") "$wizard"
  choose_in_file_dialog 'Выберите файлы для импорта' "$1"
  settle
  click_at $(place wizardNext "$wizard") "$wizard"
  check "a generic CSV gets the column mapping" wait_until 10 placed mappingTable "$wizard"
  step "the mapping confirmed"
  click_at $(place wizardNext "$wizard") "$wizard"
  wait_until 10 placed folder "$wizard" || session_fail "no options page"
  click_at $(place wizardNext "$wizard") "$wizard"
  check "the preview comes" wait_until 10 placed previewRows "$wizard"
}

scenario_import_export() {
  local rows=20000 file=$HOME/Documents/shelf.csv wizard
  mkdir -p "$HOME/Documents"
  {
    # A title the catalogue has and a row with no year in it: matched and skipped.
    printf 'Title;Year;Note\nKept One;;note\nBroken;nineteen;note\n'
    for ((i = 1; i <= rows; i++)); do printf 'Film %d;%d;note\n' "$i" $((1900 + i % 120)); done
  } >"$file"
  start_program "$program"
  add_movies "Kept One"

  import_steps "$file"
  if [[ -n ${IMPORT_PREVIEW_SHOT:-} ]]; then
    settle
    screenshot "$IMPORT_PREVIEW_SHOT" "$wizard"
  fi
  step "the import run and cancelled"
  click_at $(place wizardNext "$wizard") "$wizard"
  local cancel
  read -ra cancel < <(place cancelImport "$wizard")
  click_at "${cancel[@]}" "$wizard"
  check "Cancel goes back to the preview" wait_until 20 placed previewRows "$wizard"
  click_at $(place wizardCancel "$wizard") "$wizard"
  wait_until 10 window_gone "$wizard" || session_fail "the wizard did not close"
  step "close"
  check "the program ends cleanly on File, Exit" close_program
  check "a cancelled import leaves the catalogue as it was" films_are 1

  start_program "$program"
  import_steps "$file"
  step "the import run to the end"
  click_at $(place wizardNext "$wizard") "$wizard"
  check "the summary comes" wait_until 60 placed summaryText "$wizard"
  click_at $(place wizardFinish "$wizard") "$wizard"
  wait_until 10 window_gone "$wizard" || session_fail "the wizard did not close"
  settle

  file_entry 6
  local export out=$HOME/Documents/films-out.csv
  export=$(window_named '^Экспорт фильмов$')
  step "Export: the file named in the save dialog"
  click_at $(place browse "$export") "$export"
  choose_in_file_dialog 'Экспорт в файл' "$out"
  settle
  click_at $(place exportOk "$export") "$export"
  wait_until 20 window_gone "$export" || session_fail "the export dialog did not close"
  check "the export holds every film" test "$(grep -c '' "$out" 2>/dev/null)" -ge $((rows + 1))
  check "the export holds the imported films" grep -q ',Film 20000,' "$out"
  restart_and_close
  check "every row is imported" films_are $((rows + 1))
  check "the new films are in a folder named after the file" eval '"$probe" folders "$catalogue" | grep -q shelf'
}

case $scenario in
input_row | grid_edits | add_movies | folders | folder_at_start | file_open | register_keyboard | register_mouse | add_friend | delete_friend | server_address | desktop_start | columns | language | search | start_choice | search_added | certificate_review | long_input | save_as_account | details | cover_wall | backups | import_export)
  "scenario_$scenario"
  ;;
*) session_fail "unknown scenario $scenario" ;;
esac

if ((${#failures[@]} > 0)); then
  echo "FAILED: ${#failures[@]} check(s): ${failures[*]}" >&2
  exit 1
fi
echo "PASSED: $scenario"
