#!/usr/bin/env bash
# The catalogue server's package, made by the same build as the program's: `cmake --install` of
# the server component into a folder of its own, then the reelbook-server package that CPack
# makes. As root, the package is installed with dpkg (twice: its system user is made once), the
# installed server is started as that user with a plain config on a loopback port (it must
# accept a connection and log where it listens), and the package is removed and purged again.
#   server-package-test.sh BUILD_FOLDER SOURCE_FOLDER CPACK
# Exit status 77 (a skipped test) when not root or when a reelbook-server package or user that
# this test did not make is on the machine.
set -euo pipefail
build=$(realpath "$1")
source_folder=$(realpath "$2")
cpack=$3
name=reelbook-server

work=$(mktemp -d "${TMPDIR:-/tmp}/reelbook-server-package.XXXXXX")
# Left while this test's package is installed (see package-test.sh).
marker=/var/lib/reelbook-server-package-test.installed
installed=""
server_pid=""
cleanup() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [[ -n $installed ]]; then
    purge_package || echo "NOT OK: the package could not be purged" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tests/package/package-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/package-common.sh"

purge_package() {
  dpkg_waiting -P "$name" || return
  installed=""
  rm -f "$marker"
}

# has_server_files ROOT ETC: the server, its config (the sample, unchanged) in ETC and its unit,
# below ROOT (a prefix: bin/, lib/, share/).
has_server_files() {
  local root=$1 etc=$2 ok=0
  [[ -x $root/bin/reelbook-server ]] || { echo "missing: bin/reelbook-server" >&2; ok=1; }
  cmp -s "$etc/reelbook-server.conf" "$source_folder/server/reelbook-server.conf.sample" ||
    { echo "not the sample config: $etc/reelbook-server.conf" >&2; ok=1; }
  cmp -s "$root/lib/systemd/system/reelbook-server.service" "$source_folder/server/reelbook-server.service" ||
    { echo "not the unit: $root/lib/systemd/system/reelbook-server.service" >&2; ok=1; }
  return $ok
}
# Every file that the install wrote is below the prefix it was given.
installed_below() {
  local manifest=$1 prefix=$2
  [[ -s $manifest ]] && ! grep -v "^$prefix/" "$manifest"
}

echo "-- cmake --install --component server"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --component server >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
check "cmake --install puts the server, its config and its unit in place" has_server_files "$prefix" "$prefix/etc"
check "cmake --install writes nothing outside its prefix" installed_below "$build/install_manifest_server.txt" "$prefix"
check "the server component holds none of the program's files" test ! -e "$prefix/bin/reelbook"

echo "-- cpack"
make_packages "$build" "$cpack"
deb=$(the_deb "$name")
echo "package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
depends_on() { grep -qE "(^|, )$1( \(|,|$)" <<<"$depends"; }
for package in libqt6sql6-sqlite adduser libqt6network6 libsodium23; do
  check "the package depends on $package" depends_on "$package"
done
check "the package does not depend on the program's libraries" test -z "$(grep -oE 'libqt6widgets6|libfbclient2' <<<"$depends")"
mkdir -p "$work/unpacked" "$work/control"
dpkg-deb -x "$deb" "$work/unpacked"
dpkg-deb -e "$deb" "$work/control"
check "the package holds the server under /usr, its config in /etc" has_server_files "$work/unpacked/usr" "$work/unpacked/etc"
check "the package holds none of the program's files" test ! -e "$work/unpacked/usr/bin/reelbook"
check "the config is a conffile" grep -qx /etc/reelbook-server.conf "$work/control/conffiles"
check "the package makes its user when it is configured" grep -q 'adduser --system' "$work/control/postinst"
debian_checks "$work/unpacked" "$name" "$deb"

if [[ $(id -u) -ne 0 ]]; then
  finish "installing the package into the system needs root (CI runs as root); the package was made and checked"
fi
hold_machine_lock server-package-test
if [[ ! -e $marker ]] && { package_installed "$name" || getent passwd "$name" >/dev/null; }; then
  finish "a reelbook-server package or user that this test did not make is on this machine; it is left alone"
fi

echo "-- dpkg -i"
touch "$marker"
installed=1
dpkg_waiting -i "$deb" || fail "dpkg could not install the package (are its dependencies installed? scripts/deps.sh)"
check "the server is installed in /usr/bin" test -x /usr/bin/reelbook-server
check "the config is installed in /etc" cmp -s /etc/reelbook-server.conf "$source_folder/server/reelbook-server.conf.sample"
check "the unit is installed where systemd looks" test -f /usr/lib/systemd/system/reelbook-server.service
# system_user: a system account (below the first ordinary uid) of its own group that cannot log in.
system_user() {
  local entry uid gid shell
  entry=$(getent passwd "$name") || { echo "no user $name" >&2; return 1; }
  IFS=: read -r _ _ uid gid _ _ shell <<<"$entry"
  echo "user: $entry"
  ((uid < 1000)) && [[ $(getent group "$gid" | cut -d: -f1) == "$name" ]] &&
    [[ $shell == */nologin || $shell == */false ]]
}
check "installing makes the system user $name" system_user
uid=$(id -u "$name" 2>/dev/null || echo none)
dpkg_waiting -i "$deb" || failures+=("installing the package again")
check "installing again keeps the same user" test "$(id -u "$name" 2>/dev/null || echo gone)" == "$uid"

echo "-- the installed server as $name on a loopback port"
state=$work/state
chmod 711 "$work"
mkdir -m 700 "$state"
chown "$name:$name" "$state"
cat >"$state/reelbook-server.conf" <<CONF
[server]
listen=127.0.0.1:0
db=sqlite:$state/reelbook-server.sqlite
threads=2

[tls]
enabled=false
CONF
log=$work/server.log
(cd "$state" && exec env -i PATH=/usr/bin:/bin HOME="$state" \
  setpriv --reuid="$name" --regid="$name" --init-groups /usr/bin/reelbook-server \
  --config "$state/reelbook-server.conf" 2>"$log") &
server_pid=$!
port=""
for ((tries = 0; tries < 300; tries++)); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9][0-9]*\),.*/\1/p' "$log" | head -1)
  [[ -n $port ]] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
check "the installed server logs that it listens on 127.0.0.1" test -n "$port"
accepts() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
if [[ -n $port ]]; then
  check "the installed server accepts a connection on port $port" accepts "$port"
fi
owned_by_user() { [[ $(stat -c %U "$1" 2>/dev/null) == "$name" ]]; }
check "the installed server runs as $name (its database is the user's)" owned_by_user "$state/reelbook-server.sqlite"
status=0
kill -TERM "$server_pid" 2>/dev/null || true
wait "$server_pid" || status=$?
server_pid=""
check "the installed server stops on SIGTERM with exit code 0" test "$status" -eq 0
sed 's/^/log: /' "$log"

echo "-- dpkg -r, dpkg -P"
dpkg_waiting -r "$name" || fail "dpkg could not remove the package"
check "removing the package takes the server away" test ! -e /usr/bin/reelbook-server
check "removing the package keeps its config" test -f /etc/reelbook-server.conf
purge_package || fail "dpkg could not purge the package"
check "purging the package takes the config away" test ! -e /etc/reelbook-server.conf
check "purging the package takes its user away" test -z "$(getent passwd "$name")"
check "purging the package takes its group away" test -z "$(getent group "$name")"

finish
