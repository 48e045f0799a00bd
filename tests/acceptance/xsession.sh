# Shared by the acceptance test and scripts/screenshots.sh (sourced, not run): a private Xvfb
# display, a throwaway home folder, and the program started, found and closed in it.
#
# The program runs at its own size, 777 by 603, at the centre of a 1280 by 1024 screen with no
# window manager; places inside the main window are given from its top left corner.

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

# start_program PROGRAM [ARGUMENTS...]: starts it and waits for its main window.
start_program() {
  (cd "$session_work" && exec "$@" >>"$session_work/program.log" 2>&1) &
  program_pid=$!
  wait_until 30 has_window ' - Reelbook$' || session_fail "the main window did not appear"
  main_window=$(visible_windows ' - Reelbook$' | head -n 1)
  local size
  size=$(xdotool getwindowgeometry "$main_window" | awk '/Geometry/ { print $2 }')
  [[ $size == 777x603 ]] || session_fail "the main window is $size, the places used here assume 777x603"
  # Let the first paint and the start-up refreshes finish.
  sleep 0.5
  xdotool windowfocus --sync "$main_window"
}

# File, Exit; waits for the program to end and returns its exit status. The keys are tried
# again when a busy program let them go by (a menu left open is closed first).
close_program() {
  local attempt
  for ((attempt = 0; attempt < 3; attempt++)); do
    xdotool windowfocus --sync "$main_window" 2>/dev/null || break
    xdotool key Escape
    sleep 0.2
    xdotool key alt+f
    sleep 0.5
    xdotool key x
    wait_until 10 eval '! program_alive' && break
  done
  program_alive && session_fail "the program did not end after File, Exit"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=""
  return $status
}

# click_at X Y [WINDOW]: a left click at a place in the window (the main window by default).
click_at() {
  xdotool mousemove --window "${3:-$main_window}" "$1" "$2" click 1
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
