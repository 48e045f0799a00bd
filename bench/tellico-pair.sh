#!/usr/bin/env bash
# Opens the same N films (default 100000) in Reelbook and in Tellico under Xvfb, in alternating
# pairs, and prints each pair's time to an idle window and peak memory with their ratios
# (Tellico's time per Reelbook's; Reelbook's peak RSS per Tellico's), then min/median/max.
#
#   bench/tellico-pair.sh [N]
#
# REELBOOK_BUILD names the build folder (default build/), TELLICO_PAIRS the number of pairs
# (default 3). Tellico is not a dependency: without it the script says so and measures nothing.
#
# Reelbook runs with REELBOOK_EXIT_WHEN_LOADED=1: its time is from the start to its exit once
# every film is in and painted, its peak the process's maximum RSS. Tellico's time is from the
# start to the moment its CPU time stopped growing (for two seconds after), once its main
# window showed the file's name; its peak is the main process's VmHWM then (its web engine's helper processes are
# reported apart, as their summed PSS). Each program runs once untimed first, to warm the
# file cache and Tellico's KDE caches.
set -euo pipefail

count=${1:-100000}
if ! [[ $count =~ ^[0-9]+$ ]] || ((count == 0)); then
  echo "usage: bench/tellico-pair.sh [N]" >&2
  exit 2
fi
pairs=${TELLICO_PAIRS:-3}

if ! command -v tellico >/dev/null; then
  echo "Tellico is not installed: nothing measured (apt-get install tellico to compare)."
  exit 0
fi
for tool in Xvfb xdotool python3 setsid; do
  command -v "$tool" >/dev/null || {
    echo "tellico-pair: $tool is missing" >&2
    exit 1
  }
done
[[ -x /usr/bin/time ]] || {
  echo "tellico-pair: /usr/bin/time is missing (Debian package time)" >&2
  exit 1
}

root=$(cd "$(dirname "$0")/.." && pwd)
build=${REELBOOK_BUILD:-$root/build}
program=$build/reelbook
maker=$build/bench/reelbook-make-catalogue
[[ -x $program && -x $maker ]] || {
  echo "tellico-pair: build reelbook and reelbook-make-catalogue in $build first" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/reelbook-tellico.XXXXXX")
xvfb_pid=""
tellico_pid=""
cleanup() {
  if [[ -n $tellico_pid ]]; then
    kill -KILL -- "-$tellico_pid" 2>/dev/null || true
    wait "$tellico_pid" 2>/dev/null || true
  fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

catalogue=$work/films.cgdb
tellico_file=$work/reelbook-pair-films.tc
echo "making $count films: $catalogue and $(basename "$tellico_file")"
"$maker" "$catalogue" "$count" >"$work/maker.log" 2>&1 || {
  cat "$work/maker.log" >&2
  exit 1
}

# The films of BenchCatalogue::fill, in Tellico's video collection: the title, the medium (the
# film type), the rating (0 to 10, unrated at 0, is 1 to 5 stars) and the review as comments.
# The other properties (quality, discs, access, marker) have no field there; the films have no
# year.
python3 - "$tellico_file" "$count" <<'EOF'
import sys
import zipfile
from xml.sax.saxutils import escape

path, count = sys.argv[1], int(sys.argv[2])
media = ["DVD", "VCD", "DivX", "VHS"]  # DVD, CD, File, VHS
lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<!DOCTYPE tellico PUBLIC "-//Robby Stephenson/DTD Tellico V11.0//EN" '
    '"http://periapsis.org/tellico/dtd/v11/tellico.dtd">',
    '<tellico xmlns="http://periapsis.org/tellico/" syntaxVersion="11">',
    ' <collection title="Bench films" type="3">',
    '  <fields>',
    # All the video collection's own fields; the attributes only satisfy the DTD.
    '   <field name="_default" title="Default" category="Default" type="1"/>',
    '  </fields>',
]
for i in range(count):
    rating = i % 11
    entry = ['  <entry id="%d">' % (i + 1),
             '<title>%s</title>' % escape("Film number %d of the bench collection" % i),
             '<medium>%s</medium>' % media[i % 4]]
    if rating:
        entry.append('<rating>%d</rating>' % ((rating + 1) // 2))
    entry.append('<comments>A review</comments></entry>')
    lines.append("".join(entry))
lines += [' </collection>', '</tellico>', '']
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("tellico.xml", "\n".join(lines))
EOF

: >"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
[[ -s $work/display ]] || {
  echo "tellico-pair: Xvfb did not start" >&2
  exit 1
}
display=:$(tr -d '[:space:]' <"$work/display")
export DISPLAY=$display

# A home of its own for each program, kept over its runs (as a user's would be).
home_env() {
  local home=$1
  mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/runtime"
  chmod 700 "$home/runtime"
  echo "PATH=$PATH" "LANG=${LANG:-C.UTF-8}" "HOME=$home" "USER=${USER:-$(id -un)}" \
    "XDG_CONFIG_HOME=$home/.config" "XDG_DATA_HOME=$home/.local/share" \
    "XDG_CACHE_HOME=$home/.cache" "XDG_RUNTIME_DIR=$home/runtime" "DISPLAY=$display"
}
read -r -a reelbook_env < <(home_env "$work/reelbook-home")
read -r -a tellico_env < <(home_env "$work/tellico-home")

now_us() {
  echo "${EPOCHREALTIME/./}"
}

# Sets run_seconds, run_mib and run_cpu (seconds of CPU time).
run_reelbook() {
  local start end status=0
  start=$(now_us)
  /usr/bin/time -f '%M %U %S' -o "$work/reelbook.rss" env -i "${reelbook_env[@]}" QT_QPA_PLATFORM=xcb \
    REELBOOK_EXIT_WHEN_LOADED=1 "$program" "$catalogue" >>"$work/reelbook.log" 2>&1 || status=$?
  end=$(now_us)
  if ((status != 0)); then
    echo "tellico-pair: Reelbook ended with status $status" >&2
    tail -n 20 "$work/reelbook.log" >&2
    exit 1
  fi
  run_seconds=$(awk -v d=$((end - start)) 'BEGIN { printf "%.3f", d / 1e6 }')
  read -r run_mib run_cpu < <(tail -n 1 "$work/reelbook.rss" |
    awk '{ printf "%.1f %.2f\n", $1 / 1024, $2 + $3 }')
}

# The CPU time of a process in clock ticks, user and system.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }
  local -a fields
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# Sets run_seconds, run_mib, run_cpu (the main process's, until idle) and helpers_mib (the
# summed PSS of the web engine's helper processes).
run_tellico() {
  # Written afresh each time: no tip of the day, no last file reopened, nothing left from a run.
  printf '[TipOfDay]\nRunOnStart=false\n\n[General Options]\nReopen Last File=false\n' \
    >"$work/tellico-home/.config/tellicorc"
  local start now titled=0 last_busy busy_ticks=0 ticks previous limit
  local name_pattern=${tellico_file##*/}
  name_pattern=${name_pattern//./\\.}
  start=$(now_us)
  # Its own process group, so that the web engine's helpers end with it. The web engine refuses
  # to start sandboxed as root.
  setsid env -i "${tellico_env[@]}" QTWEBENGINE_DISABLE_SANDBOX=1 \
    tellico "$tellico_file" >>"$work/tellico.log" 2>&1 &
  tellico_pid=$!
  last_busy=$start
  previous=0
  limit=$((start + 900 * 1000000))
  while :; do
    sleep 0.05
    now=$(now_us)
    ticks=$(cpu_ticks "$tellico_pid") || {
      echo "tellico-pair: Tellico ended early" >&2
      tail -n 20 "$work/tellico.log" >&2
      exit 1
    }
    # Over a fifth of a core since the last look is still working.
    ((ticks - previous > 1)) && last_busy=$now busy_ticks=$ticks
    previous=$ticks
    if ((!titled)) && [[ -n $(xdotool search --all --onlyvisible --pid "$tellico_pid" --name "$name_pattern" 2>/dev/null) ]]; then
      titled=1
      ((now > last_busy)) && last_busy=$now
    fi
    # Idle since the last busy look; quiet for longer, to be sure the load has not just paused.
    ((titled && now - last_busy >= 2000000)) && break
    ((now < limit)) || {
      echo "tellico-pair: Tellico did not become idle within 900 s" >&2
      exit 1
    }
  done
  run_seconds=$(awk -v d=$((last_busy - start)) 'BEGIN { printf "%.3f", d / 1e6 }')
  run_cpu=$(awk -v t="$busy_ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }')
  run_mib=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$tellico_pid/status")
  local pss=0 member
  for member in $(pgrep -g "$tellico_pid"); do
    ((member == tellico_pid)) && continue
    pss=$((pss + $(awk '/^Pss:/ { print $2 }' "/proc/$member/smaps_rollup" 2>/dev/null || echo 0)))
  done
  helpers_mib=$(awk -v k=$pss 'BEGIN { printf "%.1f", k / 1024 }')
  # Any other window it shows is a dialog in the way.
  local window
  for window in $(xdotool search --onlyvisible --pid "$tellico_pid" 2>/dev/null); do
    local title
    title=$(xdotool getwindowname "$window" 2>/dev/null || true)
    [[ $title =~ $name_pattern ]] || echo "  note: Tellico also shows a window \"$title\""
  done
  kill -TERM -- "-$tellico_pid" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do
    kill -0 "$tellico_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$tellico_pid" 2>/dev/null || true
  wait "$tellico_pid" 2>/dev/null || true
  tellico_pid=""
}

echo "untimed first runs"
run_reelbook
run_tellico

results=$work/results
: >"$results"
for ((pair = 1; pair <= pairs; pair++)); do
  run_reelbook
  reelbook_seconds=$run_seconds reelbook_mib=$run_mib reelbook_cpu=$run_cpu
  run_tellico
  awk -v p="$pair" -v rs="$reelbook_seconds" -v rm="$reelbook_mib" -v ts="$run_seconds" \
    -v tm="$run_mib" -v th="$helpers_mib" -v rc="$reelbook_cpu" -v tc="$run_cpu" 'BEGIN {
      printf "pair %d: Reelbook %.3f s (cpu %.2f s) %.1f MiB | Tellico %.3f s (cpu %.2f s) %.1f MiB" \
        " (helpers %.1f MiB PSS) | time x%.2f, memory %.3f\n", p, rs, rc, rm, ts, tc, tm, th, ts / rs, rm / tm
    }'
  echo "$reelbook_seconds $reelbook_mib $run_seconds $run_mib $helpers_mib" >>"$results"
done

# summary LABEL UNIT COLUMN [DIVISOR_COLUMN]: min, median and max of a column of the results (or
# of its ratio to another).
summary() {
  awk -v n="$3" -v d="${4:-0}" '{ print d ? $n / $d : $n }' "$results" | sort -g |
    awk -v label="$1" -v unit="$2" '
    { v[NR] = $1 }
    END {
      median = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%-32s min %10.3f  median %10.3f  max %10.3f %s\n", label, v[1], median, v[NR], unit
    }'
}
echo "$count films, $pairs pairs:"
summary "Reelbook time" s 1
summary "Tellico time" s 3
summary "time ratio (Tellico/Reelbook)" "" 3 1
summary "Reelbook peak RSS" MiB 2
summary "Tellico peak RSS" MiB 4
summary "Tellico helpers' PSS" MiB 5
summary "memory ratio (Reelbook/Tellico)" "" 2 4
