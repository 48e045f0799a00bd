#!/usr/bin/env bash
# Makes the README's pictures of the real program: a sample catalogue in a throwaway home
# folder, build/reelbook under Xvfb, screenshots with ImageMagick's import into docs/.
# Installs imagemagick when it is missing (it is not needed otherwise). Needs a build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
program=$root/build/reelbook
probe=$root/build/tests/acceptance/reelbook-catalogue-probe
[[ -x $program && -x $probe ]] || { echo "build first: ./scripts/build.sh build" >&2; exit 1; }
if ! command -v import >/dev/null; then
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends imagemagick
fi

# shellcheck source=tests/acceptance/xsession.sh
source "$root/tests/acceptance/xsession.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/reelbook-screenshots.XXXXXX")
trap 'session_stop; rm -rf "$work"' EXIT
session_start "$work"
mkdir -p "$HOME/Documents" "$root/docs"
"$probe" sample "$HOME/Documents/Dored.cgdb"

# The main window cut from the screen; the window is at the centre of 1280x1024.
cut_main() {
  local x y
  read -r x y < <(xdotool getwindowgeometry "$main_window" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
  convert "$work/screen.png" -crop "777x603+$x+$y" +repage -strip "$1"
}

start_program "$program"
# The folder "Классика" selected: the grid shows the films filed in it.
click_at 88 176
sleep 1
screenshot "$work/screen.png"
cut_main "$root/docs/own-movies.png"

# The Add Movie(s) dialog with two titles typed in, over the whole collection.
click_at 58 158
sleep 0.5
click_at 148 37
dialog=$(window_named '^Add Movie\(s\)$')
xdotool windowfocus --sync "$dialog"
type_text $'Stalker\rСолярис\r'
sleep 1
screenshot "$work/screen.png"
cut_main "$root/docs/add-movies.png"
xdotool key Escape
close_program
echo "docs/own-movies.png docs/add-movies.png"
