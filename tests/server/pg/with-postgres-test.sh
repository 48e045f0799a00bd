#!/usr/bin/env bash
# Checks with-postgres.sh: what COMMAND sees, and that the cluster and its folder are gone after a
# failing COMMAND, SIGTERM and SIGKILL, and with two runs at once.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
wrapper=$here/with-postgres.sh
[[ -x /usr/lib/postgresql/15/bin/initdb && -x /usr/lib/postgresql/15/bin/psql ]] || exit 77

work=$(mktemp -d)
# Processes started here that may outlive a failed check; ended by number on the way out.
started=()
trap 'for p in "${started[@]}"; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf -- "$work"' EXIT
forget() {
  local keep=() p
  for p in "${started[@]}"; do [[ $p == "$1" ]] || keep+=("$p"); done
  started=("${keep[@]}")
}

failures=0
fail() {
  printf 'FAILED: %s\n' "$*" >&2
  failures=$((failures + 1))
}

# Polls until "$@" succeeds; false after 60 s.
eventually() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
exists() { [[ -e $1 ]]; }
gone() { [[ ! -e $1 ]]; }
# A zombie counts as ended: whether it is reaped soon is up to whatever adopted it.
dead() { ! kill -0 "$1" 2>/dev/null || [[ $(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) == Z* ]]; }
closed() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The command run inside: writes what it sees to $1 (KEY=VALUE lines); then, given a second
# argument, exits with that status, else waits to be stopped and notes a SIGTERM in $1.term.
cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -euo pipefail
out=$1
sleeper=
if [[ $# -lt 2 ]]; then
  sleep 600 &
  sleeper=$!
  trap 'echo TERM >"$out.term"; kill "$sleeper"; wait "$sleeper" || true; exit 143' TERM
fi
{
  echo "url=$REELBOOK_SERVER_TEST_DB"
  echo "pg_url=$REELBOOK_PG_URL"
  echo "folder=$PGHOST"
  echo "port=$PGPORT"
  echo "server=$(head -n 1 "$PGHOST/data/postmaster.pid")"
  echo "tcp=$(/usr/lib/postgresql/15/bin/psql -h 127.0.0.1 -Atc \
    "SELECT current_user || ' ' || current_database() || ' ' || host(inet_server_addr()) || ' ' ||
            current_setting('listen_addresses')")"
  echo "processes=$$ $sleeper"
} >"$out.part"
mv "$out.part" "$out"
if [[ $# -ge 2 ]]; then exit "$2"; fi
wait
INSIDE
chmod +x "$work/inside.sh"

field() { sed -n "s/^$2=//p" "$1"; }

# The cluster a run saw is gone: folder removed, server ended, port closed. "now" where the script
# must have cleaned up before it exited, "eventually" where only its watchdog can.
check_gone() {
  local seen=$1 what=$2 when=$3 folder server port
  folder=$(field "$seen" folder)
  server=$(field "$seen" server)
  port=$(field "$seen" port)
  if [[ -z $folder || -z $server || -z $port ]]; then
    fail "$what: the command saw no cluster"
    return
  fi
  local poll=()
  [[ $when == now ]] || poll=(eventually)
  "${poll[@]}" gone "$folder" || fail "$what: $folder is still there"
  "${poll[@]}" dead "$server" || fail "$what: the server (process $server) still runs"
  "${poll[@]}" closed "$port" || fail "$what: port $port still answers"
}

# What COMMAND sees, its status passed through, and the cluster gone when the script returns.
"$wrapper" "$work/inside.sh" "$work/seen-exit" 3 && status=0 || status=$?
[[ $status -eq 3 ]] || fail "a command exiting with 3 made the script exit with $status"
url=$(field "$work/seen-exit" url)
port=$(field "$work/seen-exit" port)
[[ $url == "postgres://reelbook@127.0.0.1:$port/reelbook" ]] || fail "REELBOOK_SERVER_TEST_DB is '$url'"
[[ $(field "$work/seen-exit" pg_url) == "$url" ]] || fail "REELBOOK_PG_URL differs from REELBOOK_SERVER_TEST_DB"
[[ $(field "$work/seen-exit" tcp) == "reelbook reelbook 127.0.0.1 127.0.0.1" ]] ||
  fail "over TCP the server answered '$(field "$work/seen-exit" tcp)'"
check_gone "$work/seen-exit" "after a failing command" now

# Success is success; a command exiting with the skip status must not turn the run into a skip.
"$wrapper" true && status=0 || status=$?
[[ $status -eq 0 ]] || fail "a succeeding command made the script exit with $status"
"$wrapper" bash -c 'exit 77' && status=0 || status=$?
[[ $status -ne 0 && $status -ne 77 ]] || fail "a command exiting with 77 made the script exit with $status"

# Stopped while the command runs: the command gets SIGTERM, the cluster goes before the script ends.
"$wrapper" "$work/inside.sh" "$work/seen-term" &
script=$!
started+=("$script")
if eventually exists "$work/seen-term"; then
  read -ra processes <<<"$(field "$work/seen-term" processes)"
  started+=("${processes[@]}")
  kill -TERM "$script"
  wait "$script" && status=0 || status=$?
  forget "$script"
  [[ $status -eq 143 ]] || fail "after SIGTERM the script exited with $status"
  [[ -e $work/seen-term.term ]] || fail "the command was not sent SIGTERM"
  for p in "${processes[@]}"; do
    dead "$p" || fail "after SIGTERM process $p of the command still runs"
  done
  check_gone "$work/seen-term" "after SIGTERM" now
else
  fail "the command did not start before SIGTERM"
fi

# Killed outright: the watchdog removes the cluster. The orphaned command is ended here.
"$wrapper" "$work/inside.sh" "$work/seen-kill" &
script=$!
started+=("$script")
if eventually exists "$work/seen-kill"; then
  read -ra processes <<<"$(field "$work/seen-kill" processes)"
  started+=("${processes[@]}")
  kill -KILL "$script"
  wait "$script" 2>/dev/null || true
  forget "$script"
  check_gone "$work/seen-kill" "after SIGKILL" eventually
else
  fail "the command did not start before SIGKILL"
fi

# Two runs at once, each waiting until the other's cluster is up: different ports and folders.
cat >"$work/pair.sh" <<'PAIR'
#!/usr/bin/env bash
set -euo pipefail
"$1" "$2" 0
deadline=$((SECONDS + 60))
until [[ -e $3 ]]; do
  ((SECONDS < deadline)) || exit 1
  sleep 0.1
done
PAIR
chmod +x "$work/pair.sh"
"$wrapper" "$work/pair.sh" "$work/inside.sh" "$work/seen-a" "$work/seen-b" &
a=$!
"$wrapper" "$work/pair.sh" "$work/inside.sh" "$work/seen-b" "$work/seen-a" &
b=$!
started+=("$a" "$b")
wait "$a" && status_a=0 || status_a=$?
wait "$b" && status_b=0 || status_b=$?
forget "$a"
forget "$b"
[[ $status_a -eq 0 && $status_b -eq 0 ]] || fail "two runs at once exited with $status_a and $status_b"
if [[ -e $work/seen-a && -e $work/seen-b ]]; then
  [[ $(field "$work/seen-a" port) != "$(field "$work/seen-b" port)" ]] || fail "two runs got one port"
  [[ $(field "$work/seen-a" folder) != "$(field "$work/seen-b" folder)" ]] || fail "two runs got one folder"
  check_gone "$work/seen-a" "first of two runs" now
  check_gone "$work/seen-b" "second of two runs" now
fi

[[ $failures -eq 0 ]] || exit 1
echo "with-postgres.sh: all checks passed"
