#!/usr/bin/env bash
# The installed program: `cmake --install` into a folder of its own, then the Debian package
# that CPack makes, with the files Debian expects of it. As root, the package is installed with
# dpkg, the installed program is started offscreen on a fresh home folder (it must make its
# catalogue and log where it looked for its language files) and the package is removed again.
#   package-test.sh BUILD_FOLDER SOURCE_FOLDER CPACK
# Exit status 77 (a skipped test) when not root or when a reelbook package that this test did
# not install is on the machine.
set -euo pipefail
build=$(realpath "$1")
source_folder=$(realpath "$2")
cpack=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/reelbook-package.XXXXXX")
# Left while this test's package is installed, so that a run cut short is cleaned up by the
# next one rather than taken for a package somebody else installed.
marker=/var/lib/reelbook-package-test.installed
installed=""
cleanup() {
  if [[ -n $installed ]]; then
    remove_package || echo "NOT OK: the package could not be removed" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tests/package/package-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/package-common.sh"

remove_package() {
  dpkg_waiting -r reelbook || return
  installed=""
  rm -f "$marker"
}

languages=()
while IFS= read -r -d '' file; do languages+=("$(basename "$file")"); done \
  < <(find "$source_folder/lang/Languages" -maxdepth 1 -name '*.ini' -print0 2>/dev/null)
echo "language files in the checkout: ${#languages[@]}"

# has_files ROOT: the installed program's files under ROOT (a prefix: bin/, share/).
sizes=(16 22 24 32 48 64 128 256)
has_files() {
  local root=$1 ok=0 size name
  [[ -x $root/bin/reelbook ]] || { echo "missing: bin/reelbook" >&2; ok=1; }
  for name in applications/org.example.reelbook.desktop mime/packages/reelbook-catalogue.xml \
    metainfo/org.example.reelbook.metainfo.xml icons/hicolor/scalable/apps/reelbook.svg; do
    [[ -f $root/share/$name ]] || { echo "missing: share/$name" >&2; ok=1; }
  done
  for size in "${sizes[@]}"; do
    name=$root/share/icons/hicolor/${size}x${size}/apps/reelbook.png
    if ! file -b "$name" 2>/dev/null | grep -q "^PNG image data, $size x $size,"; then
      echo "not a ${size}x${size} PNG: $name" >&2
      ok=1
    fi
  done
  for name in "${languages[@]}"; do
    [[ -f $root/share/reelbook/Languages/$name ]] || { echo "missing: share/reelbook/Languages/$name" >&2; ok=1; }
  done
  return $ok
}

# The catalogue files' type is the one the menu entry opens.
same_mime_type() {
  local root=$1 desktop xml
  desktop=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$root/share/applications/org.example.reelbook.desktop")
  xml=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$root/share/mime/packages/reelbook-catalogue.xml")
  [[ -n $desktop && $desktop == "$xml" ]] &&
    grep -q '<glob pattern="\*\.cgdb"/>' "$root/share/mime/packages/reelbook-catalogue.xml" &&
    grep -q '^Exec=reelbook %f$' "$root/share/applications/org.example.reelbook.desktop"
}

echo "-- cmake --install"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install"; }
check "cmake --install puts the program, its icons, menu entry, file type and description in place" has_files "$work/prefix"
check "the menu entry opens the catalogue files' type" same_mime_type "$work/prefix"
if command -v desktop-file-validate >/dev/null; then
  check "the menu entry is valid" desktop-file-validate "$work/prefix/share/applications/org.example.reelbook.desktop"
fi
if command -v appstreamcli >/dev/null; then
  check "the AppStream description is valid" \
    appstreamcli validate --no-net "$work/prefix/share/metainfo/org.example.reelbook.metainfo.xml"
fi
if command -v xmllint >/dev/null; then
  check "the file type definition is well-formed XML" xmllint --noout "$work/prefix/share/mime/packages/reelbook-catalogue.xml"
fi

echo "-- cpack"
make_packages "$build" "$cpack"
deb=$(the_deb reelbook)
echo "package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
depends_on() { grep -qE "(^|, )$1( \(|,|$)" <<<"$depends"; }
for package in libqt6sql6-ibase firebird3.0-server-core qt6-qpa-plugins qt6-translations-l10n \
  libqt6widgets6 libfbclient2; do
  check "the package depends on $package" depends_on "$package"
done
mkdir -p "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
check "the package holds what cmake --install puts in place, under /usr" has_files "$work/unpacked/usr"
check "the package holds none of the server's files" test ! -e "$work/unpacked/usr/bin/reelbook-server"
debian_checks "$work/unpacked" reelbook "$deb"

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIPPED: installing the package into the system needs root (CI runs as root); the package was made and checked"
  ((${#failures[@]} == 0)) || fail "${#failures[@]} check(s): ${failures[*]}"
  exit 77
fi
hold_machine_lock package-test
if dpkg-query -W -f='${Status}' reelbook 2>/dev/null | grep -q 'install ok installed' && [[ ! -e $marker ]]; then
  echo "SKIPPED: a reelbook package that this test did not install is on this machine; it is left alone"
  ((${#failures[@]} == 0)) || fail "${#failures[@]} check(s): ${failures[*]}"
  exit 77
fi

echo "-- dpkg -i"
touch "$marker"
installed=1
dpkg_waiting -i "$deb" || fail "dpkg could not install the package (are its dependencies installed? scripts/deps.sh)"
check "the program is installed in /usr/bin" test -x /usr/bin/reelbook

echo "-- the installed program on a fresh home folder"
home=$work/home
mkdir -p "$home"
status=0
(cd "$work" && env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR= QT_QPA_PLATFORM=offscreen REELBOOK_EXIT_WHEN_IDLE=1 \
  timeout 120 /usr/bin/reelbook >"$work/program.log" 2>&1) || status=$?
if ((status != 0)); then
  cat "$work/program.log" >&2
  failures+=("the installed program ended with $status")
fi
check "the installed program makes its catalogue" test -s "$home/Documents/Dored.cgdb"
log=$home/.local/share/Tallowmere/Reelbook/log.txt
check "the installed program keeps its log in the user's data folder" test -f "$log"
check "the installed program writes nothing beside itself" test ! -e /usr/bin/log.txt
looked_in() { grep -qF "/usr/share/reelbook/Languages (.ini files: $1)" "$log"; }
check "the installed program looks in /usr/share/reelbook/Languages and finds ${#languages[@]} file(s) there" \
  looked_in "${#languages[@]}"
[[ -f $log ]] && sed 's/^/log: /' "$log"

echo "-- dpkg -r"
remove_package || fail "dpkg could not remove the package"
check "removing the package takes the program away" test ! -e /usr/bin/reelbook

((${#failures[@]} == 0)) || fail "${#failures[@]} check(s): ${failures[*]}"
echo "PASSED"
