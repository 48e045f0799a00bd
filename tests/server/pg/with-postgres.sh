#!/usr/bin/env bash
# with-postgres.sh COMMAND...
#
# Runs COMMAND against a PostgreSQL 15 cluster of its own: made in a temporary folder, listening on
# 127.0.0.1 only (its unix socket in that folder), role "reelbook" trusted on loopback, database
# "reelbook". COMMAND sees
#   REELBOOK_SERVER_TEST_DB, REELBOOK_PG_URL   postgres://reelbook@127.0.0.1:PORT/reelbook
#   PGHOST (the temporary folder), PGPORT, PGUSER, PGDATABASE   for psql and the other client tools
# The cluster is stopped and the folder removed however the run ends: COMMAND failing, SIGTERM,
# SIGINT or SIGHUP (forwarded to COMMAND as SIGTERM), or even SIGKILL (a watchdog outside this
# process tree notices and cleans up).
#
# Exits with COMMAND's status; 77 (skipped) only when PostgreSQL 15 is not installed.
# initdb and postgres refuse to run as root: as root the cluster runs as REELBOOK_PG_OWNER if set,
# else as nobody, else as a system user made for it.
# Functions called only from traps and the watchdog look unreachable to shellcheck.
# shellcheck disable=SC2317
set -euo pipefail

readonly skipped=77
readonly bin=/usr/lib/postgresql/15/bin
readonly role=reelbook
readonly database=reelbook
me=${0##*/}

say() { printf '%s: %s\n' "$me" "$*" >&2; }

if [[ $# -eq 0 ]]; then
  say "usage: $me COMMAND [ARGUMENT...]"
  exit 2
fi

for tool in initdb pg_ctl postgres createdb; do
  if [[ ! -x $bin/$tool ]]; then
    say "$bin/$tool is missing (postgresql-15 is not installed): skipped"
    exit "$skipped"
  fi
done

# How the cluster's own commands are run: directly, or as an unprivileged owner when we are root.
as_owner_prefix=()
owner=$(id -un)
if [[ $(id -u) -eq 0 ]]; then
  owner=${REELBOOK_PG_OWNER:-}
  if [[ -z $owner ]]; then
    if id -u nobody >/dev/null 2>&1; then
      owner=nobody
    else
      owner=reelbook-pg
      # Another run may be making the same user at this moment.
      id -u "$owner" >/dev/null 2>&1 ||
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$owner" ||
        id -u "$owner" >/dev/null
    fi
  fi
  if [[ $(id -u "$owner") -eq 0 ]]; then
    say "the cluster cannot be owned by root ($owner)"
    exit 1
  fi
  as_owner_prefix=(setpriv --reuid="$(id -u "$owner")" --regid="$(id -g "$owner")" --init-groups --)
fi

dir=
child=

# Stops the cluster (if it runs) and removes the folder. Safe to call more than once, also from the
# watchdog, which gets this function's text.
clean_up() {
  [[ -n $dir && -d $dir ]] || return 0
  if [[ -f $dir/data/postmaster.pid ]]; then
    # The folder is thrown away: no shutdown checkpoint needed.
    if ! (cd "$dir" && "${as_owner_prefix[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w -t 60 stop) \
      >/dev/null 2>&1; then
      # Only if that process is still this cluster's server: the number may have been reused.
      local pid
      pid=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null || true)
      if [[ $pid =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$dir/data"; then
        kill -KILL "$pid" 2>/dev/null || true
      fi
    fi
  fi
  rm -rf -- "$dir"
  [[ ! -e $dir ]]
}

finish() {
  local status=$?
  trap - EXIT TERM INT HUP
  if ! clean_up; then
    say "could not remove $dir"
    [[ $status -ne 0 ]] || status=1
  fi
  exit "$status"
}

# COMMAND runs in the background so that a signal is handled at once rather than when it ends.
# Background commands of a script ignore SIGINT, so SIGTERM is what COMMAND gets.
on_signal() {
  local number=$1
  if [[ -n $child ]] && kill -0 "$child" 2>/dev/null; then
    kill -TERM "$child" 2>/dev/null || true
    local tries=0
    while kill -0 "$child" 2>/dev/null && ((tries++ < 100)); do sleep 0.1; done
    kill -KILL "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
  fi
  exit $((128 + number))
}

trap finish EXIT
trap 'on_signal 15' TERM
trap 'on_signal 2' INT
trap 'on_signal 1' HUP

# The folder: under TMPDIR if the owner can use it there and the socket's path stays within the
# unix socket limit (107 bytes), else under /tmp.
make_folder() {
  local base
  for base in "${TMPDIR:-/tmp}" /tmp; do
    dir=$(mktemp -d "$base/reelbook-pg.XXXXXX" 2>/dev/null) || continue
    if ((${#dir} <= 80)); then
      [[ ${#as_owner_prefix[@]} -eq 0 ]] && return 0
      chown "$owner:" "$dir" && "${as_owner_prefix[@]}" test -w "$dir" -a -x "$dir" && return 0
    fi
    rm -rf -- "$dir"
    dir=
  done
  say "could not make a temporary folder usable by $owner"
  return 1
}
make_folder

# The watchdog lives in a session of its own, outside this process tree and with no terminal or
# pipe of ours open, so that a SIGKILL sent to this script (or to its tree, as ctest does on a
# timeout) leaves it running to clean up.
# shellcheck disable=SC2016
setsid -f bash -c "$(declare -p dir bin as_owner_prefix); $(declare -f clean_up);"'
  tail --pid="$1" -f /dev/null; clean_up' watchdog $$ </dev/null >/dev/null 2>&1

as_owner() { (cd "$dir" && "${as_owner_prefix[@]}" "$@"); }

log=$dir/server.log
if ! as_owner "$bin/initdb" -D "$dir/data" -U "$role" -E UTF8 --locale=C --no-sync --auth=reject \
  --no-instructions >"$dir/initdb.log" 2>&1; then
  say "initdb failed:"
  cat "$dir/initdb.log" >&2
  exit 1
fi

# Only the role, only over the socket and loopback. A throwaway cluster: durability off for speed.
printf '%s\n' \
  "local all $role trust" \
  "host all $role 127.0.0.1/32 trust" >"$dir/data/pg_hba.conf"
cat >>"$dir/data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir'
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = 32MB
log_min_messages = warning
EOF

# A free port: one that nothing answers on now, and that the server manages to bind (another run may
# take the same one in between). Below the kernel's ephemeral range so client sockets do not hold it.
port_is_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=
for ((attempt = 1; attempt <= 20; attempt++)); do
  candidate=$((20000 + (RANDOM * 32768 + RANDOM) % 12000))
  port_is_open "$candidate" && continue
  rm -f -- "$log"
  if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$log" -w -t 60 -o "-p $candidate" start \
    >"$dir/pg_ctl.log" 2>&1; then
    port=$candidate
    break
  fi
  if ! grep -qs 'could not bind\|could not create any TCP/IP sockets' "$log"; then
    say "the server did not start:"
    cat "$dir/pg_ctl.log" "$log" >&2 2>/dev/null || true
    exit 1
  fi
done
if [[ -z $port ]]; then
  say "found no free port for the server"
  exit 1
fi

if ! "$bin/createdb" -h "$dir" -p "$port" -U "$role" "$database" >"$dir/createdb.log" 2>&1; then
  say "createdb failed:"
  cat "$dir/createdb.log" >&2
  exit 1
fi

url="postgres://$role@127.0.0.1:$port/$database"
export REELBOOK_SERVER_TEST_DB=$url REELBOOK_PG_URL=$url
export PGHOST=$dir PGPORT=$port PGUSER=$role PGDATABASE=$database
say "PostgreSQL at $url (cluster in $dir, owned by $owner)"

# An explicit stdin: a background command would read /dev/null otherwise.
"$@" <&0 &
child=$!
set +e
wait "$child"
status=$?
set -e
child=

if [[ $status -eq $skipped ]]; then
  say "$1 exited with $skipped, which here would read as skipped: reported as a failure"
  status=1
fi
if [[ $status -ne 0 && -s $log ]]; then
  say "$1 exited with $status; the server's log ends:"
  tail -n 40 "$log" >&2
fi
exit "$status"
