# Shared by the acceptance test and scripts/screenshots.sh (sourced, not run): a private Xvfb
# display, a throwaway home folder, and the program started, found and closed in it.
#
# The program runs on a 1280 by 1024 screen with no window manager. With REELBOOK_TEST_GEOMETRY
# it writes where its windows and their named parts are (app/TestGeometryFile.h); places inside
# a window are read from there, from the window's top left corner.

session_work=""
session_xvfb=""
program_pid=""
main_window=""

# session_start WORK: Xvfb on a free display, HOME=WORK/home.
session_start() {
  session_work=$1
  mkdir -p "$session_work/home" "$session_work/runtime"
  chmod 700 "$session_work/runtime"
  export HOME=$session_work/home XDG_RUNTIME_DIR=$session_work/runtime
  export REELBOOK_TEST_GEOMETRY=$session_work/geometry
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME FIREBIRD_LOCK QT_QPA_PLATFORM
  export QT_QPA_PLATFORM=xcb
  : >"$session_work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$session_work/display" \
    >"$session_work/xvfb.log" 2>&1 &
  session_xvfb=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s $session_work/display ]] && break
    sleep 0.1
  done
  [[ -s $session_work/display ]] || session_fail "Xvfb did not start"
  DISPLAY=:$(tr -d '[:space:]' <"$session_work/display")
  export DISPLAY
  # Cyrillic in the keymap: otherwise xdotool maps a spare key for each letter and swaps it
  # back while a slow client may still be reading it, and letters get lost.
  setxkbmap -layout us,ru 2>/dev/null || true
}

session_stop() {
  if [[ -n $program_pid ]] && kill -0 "$program_pid" 2>/dev/null; then
    kill -9 "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  program_pid=""
  if [[ -n $session_xvfb ]]; then
    kill "$session_xvfb" 2>/dev/null || true
    wait "$session_xvfb" 2>/dev/null || true
  fi
  session_xvfb=""
}

session_fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# wait_until SECONDS COMMAND...: true once COMMAND succeeds, false after SECONDS.
wait_until() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# visible_windows NAME_REGEX: the ids of the visible windows whose name matches.
visible_windows() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null || true
}

has_window() {
  [[ -n $(visible_windows "$1") ]]
}

no_window() {
  [[ -z $(visible_windows "$1") ]]
}

# The first visible window whose name matches, waited for.
window_named() {
  wait_until "${2:-20}" has_window "$1" || session_fail "no window named /$1/ appeared"
  visible_windows "$1" | head -n 1
}

program_alive() {
  [[ -n $program_pid ]] && kill -0 "$program_pid" 2>/dev/null
}

# The program's geometry file: its first line is "sync N", N the last sync request answered.
geometry_file() {
  echo "$REELBOOK_TEST_GEOMETRY"
}
answered_sync() {
  local line
  line=$(head -n 1 "$(geometry_file)" 2>/dev/null) || line=""
  [[ $line == sync$'\t'* ]] && echo "${line#sync$'\t'}" || echo 0
}
synced() {
  (($(answered_sync) >= $1))
}

# program_sync: waits until the program has handled every key and click sent so far, and what
# they queued. The X property set here reaches the program behind that input; the program
# answers in its geometry file once it has caught up (the file is written afresh then).
program_sync() {
  local n
  n=$(($(answered_sync) + 1))
  xprop -id "$main_window" -f _REELBOOK_TEST_SYNC 32c -set _REELBOOK_TEST_SYNC "$n" 2>/dev/null ||
    session_fail "the main window is gone"
  wait_until 30 synced "$n" || session_fail "the program did not catch up with its input within 30 s"
}

# start_program PROGRAM [ARGUMENTS...]: starts it and waits for its main window to be painted.
start_program() {
  rm -f "$(geometry_file)"
  (cd "$session_work" && exec "$@" >>"$session_work/program.log" 2>&1) &
  program_pid=$!
  wait_until 30 has_window ' - Reelbook$' || session_fail "the main window did not appear"
  main_window=$(visible_windows ' - Reelbook$' | head -n 1)
  # The file comes once the window has painted; the sync lets the start-up's refreshes finish.
  wait_until 30 test -s "$(geometry_file)" || session_fail "the program wrote no geometry file"
  program_sync
  xdotool windowfocus --sync "$main_window"
}

# popup_is NAME: the open menu is NAME ("" for none).
popup_is() {
  [[ $(awk -F'\t' '$1 == "popup" { print $2 }' "$(geometry_file)") == "$1" ]]
}

popup_open() {
  program_sync
  popup_is "$1"
}

# The program takes keys in the main window.
main_window_active() {
  program_sync
  [[ $(awk -F'\t' '$1 == "active" { print $2 }' "$(geometry_file)") == "$main_window" ]]
}

# await_popup NAME: waits until the menu NAME is open.
await_popup() {
  wait_until 10 popup_open "$1"
}

# File, Exit; waits for the program to end and returns its exit status. The keys are tried
# again when a busy program let them go by (a menu left open is closed first).
close_program() {
  local attempt
  for ((attempt = 0; attempt < 5; attempt++)); do
    xdotool windowfocus --sync "$main_window" 2>/dev/null || break
    wait_until 10 main_window_active || echo "-- the main window is not active" >&2
    xdotool key Escape
    program_alive || break
    program_sync
    xdotool key alt+f
    # A busy program (a sanitizer build under load) may open the menu late or let the keys go
    # by: wait for it a while, then try the keys again.
    if ! wait_until 5 popup_open TBXSubmenuItemFile; then
      echo "-- the File menu did not open; the keys again" >&2
      continue
    fi
    xdotool key x
    wait_until 10 eval '! program_alive' && break
  done
  program_alive && session_fail "the program did not end after File, Exit"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=""
  return $status
}

# place NAME [WINDOW]: "X Y", the middle of the part NAME of WINDOW (the main window by default)
# as the program's geometry file has it, once the program has caught up with its input.
place_line() {
  awk -F'\t' -v w="$2" -v n="$1" '$1 == "place" && $2 == w && $3 == n { print $4, $5, $6, $7; f = 1; exit }
    END { exit !f }' "$(geometry_file)"
}
placed() {
  program_sync
  place_line "$@" >/dev/null
}
place() {
  local window=${2:-$main_window} x y w h
  wait_until 10 placed "$1" "$window" || session_fail "the program shows no $1 in window $window"
  read -r x y w h < <(place_line "$1" "$window")
  echo $((x + w / 2)) $((y + h / 2))
}
# place_left NAME [WINDOW]: a point as far in from the left as from the top and bottom: a check
# box's or a tree node's mark.
place_left() {
  local window=${2:-$main_window} x y w h
  wait_until 10 placed "$1" "$window" || session_fail "the program shows no $1 in window $window"
  read -r x y w h < <(place_line "$1" "$window")
  echo $((x + h / 2)) $((y + h / 2))
}

# Two presses at one place within the double-click interval are a double click to the program.
# clicked_at X Y [WINDOW] notes a click; pause_for_single_click X Y [WINDOW] lets the rest of
# that interval pass, on purpose, when the last click was there: the program measures it.
last_click=""
clicked_at() {
  last_click="${3:-$main_window} $1 $2 ${EPOCHREALTIME/./}"
}
pause_for_single_click() {
  [[ -n $last_click ]] || return 0
  local window lx ly at interval distance
  read -r window lx ly at <<<"$last_click"
  [[ $window == "${3:-$main_window}" ]] || return 0
  read -r interval distance < <(awk -F'\t' '$1 == "doubleclick" { print $2, $3 }' "$(geometry_file)")
  local dx=$(($1 - lx)) dy=$(($2 - ly))
  ((dx * dx <= distance * distance && dy * dy <= distance * distance)) || return 0
  local left=$((at + (interval + 50) * 1000 - ${EPOCHREALTIME/./}))
  if ((left > 0)); then
    sleep "$((left / 1000000)).$(printf %06d $((left % 1000000)))"
  fi
}

# click_at X Y [WINDOW]: a left click at a place in the window (the main window by default).
click_at() {
  pause_for_single_click "$@"
  xdotool mousemove --window "${3:-$main_window}" "$1" "$2" click 1
  clicked_at "$@"
}

# type_text TEXT: typed into the focused widget; "\r" in TEXT is Return.
type_text() {
  xdotool type --delay "${TYPE_DELAY:-15}" "$1"
}

# screenshot FILE [WINDOW]: needs ImageMagick's import; does nothing without it.
screenshot() {
  command -v import >/dev/null || return 0
  import -window "${2:-root}" "$1" 2>/dev/null || true
}
