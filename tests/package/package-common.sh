# shellcheck shell=bash
# Shared by the package tests (sourced): their checks, dpkg under a lock, the packages CPack
# makes and what Debian expects of each package. The caller sets `work` (its temporary folder).
: "${work:?the caller sets work}"

failures=()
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
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
# finish [SKIP_REASON]: the test's end, with the failures so far.
finish() {
  ((${#failures[@]} == 0)) || fail "${#failures[@]} check(s): ${failures[*]}"
  if [[ -n ${1:-} ]]; then
    echo "SKIPPED: $1"
    exit 77
  fi
  echo "PASSED"
}

# dpkg ARGS...: dpkg, waiting while another package tool holds its lock.
dpkg_waiting() {
  local attempt output
  for ((attempt = 0; attempt < 150; attempt++)); do
    if output=$(dpkg "$@" 2>&1); then
      return 0
    fi
    if ! grep -qi 'lock' <<<"$output"; then
      echo "$output" >&2
      return 1
    fi
    sleep 2
  done
  echo "$output" >&2
  return 1
}

# hold_machine_lock NAME: waits for, then holds to the end of the script, a lock of the whole
# machine for NAME. ctest's resource locks keep one run's package tests apart; this keeps apart
# the runs of other build folders, which would otherwise remove a package another one is testing.
hold_machine_lock() {
  local file=/run/lock/reelbook-$1.lock fd
  [[ -d /run/lock ]] || file=${TMPDIR:-/tmp}/reelbook-$1.lock
  exec {fd}>"$file"
  flock -w 600 "$fd" || fail "another run held $file for 10 minutes"
}

# package_installed NAME
package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# make_packages BUILD CPACK: both packages into $work/package.
make_packages() {
  (cd "$work" && "$2" -G DEB --config "$1/CPackConfig.cmake" -B "$work/package") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack made no package"; }
}

# the_deb NAME: the path of the package NAME that make_packages made.
the_deb() {
  local debs=("$work/package/$1"_*.deb)
  [[ -f ${debs[0]} ]] || { cat "$work/cpack.log" >&2; fail "cpack made no $1_*.deb"; }
  echo "${debs[0]}"
}

# The copyright file in the machine-readable format: its header names the format, every Files
# paragraph has Copyright and License, and every license named without its text has a
# paragraph of its own that gives it.
machine_readable_copyright() {
  python3 - "$1" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
paragraphs = [p for p in re.split(r"\n\s*\n", text.strip()) if p.strip()]
def fields(paragraph):
    result, name = {}, None
    for line in paragraph.splitlines():
        if line[:1] in (" ", "\t") and name:
            result[name] += "\n" + line.strip()
        else:
            name, _, value = line.partition(":")
            result[name] = value.strip()
    return result
parsed = [fields(p) for p in paragraphs]
ok = parsed[0].get("Format") == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
files = [p for p in parsed[1:] if "Files" in p]
given = {p["License"].split("\n")[0] for p in parsed[1:] if "Files" not in p and "\n" in p.get("License", "")}
ok = ok and bool(files) and any(p["Files"].split() == ["*"] for p in files)
for p in files:
    ok = ok and bool(p.get("Copyright")) and bool(p.get("License"))
    license = p.get("License", "").split("\n")
    ok = ok and (len(license) > 1 or license[0] in given)
sys.exit(0 if ok else 1)
PY
}

# debian_docs ROOT NAME DEB: ROOT/usr/share/doc/NAME holds the copyright file and the
# changelog, compressed, whose latest entry is this package's name and version.
debian_docs() {
  local root=$1 name=$2 deb=$3 doc=$1/usr/share/doc/$2 changelog=$work/changelog.$2
  [[ -f $doc/copyright ]] || { echo "missing: $doc/copyright" >&2; return 1; }
  machine_readable_copyright "$doc/copyright" || { echo "not machine-readable: $doc/copyright" >&2; return 1; }
  gzip -t "$doc/changelog.gz" || { echo "not gzip: $doc/changelog.gz" >&2; return 1; }
  gzip -dc "$doc/changelog.gz" >"$changelog"
  local version
  version=$(dpkg-deb -f "$deb" Version)
  if [[ $(dpkg-parsechangelog -l "$changelog" -S Source) != "$name" ||
    $(dpkg-parsechangelog -l "$changelog" -S Version) != "$version" ]]; then
    echo "the changelog's latest entry is not $name $version" >&2
    return 1
  fi
}

# long_description DEB: a summary and a long description of at least three lines, none of
# them past 80 columns.
long_description() {
  local description lines
  description=$(dpkg-deb -f "$1" Description)
  lines=$(sed 1d <<<"$description" | grep -c '^ [^ ]')
  ((lines >= 3)) && ! awk 'length > 80 { bad = 1 } END { exit !bad }' <<<"$description"
}

# lintian_clean DEB: lintian finds no error in the package (when lintian is there).
lintian_clean() {
  local output line status=0
  output=$(lintian --no-cfg --fail-on error "$1" 2>&1) || status=$?
  if [[ -n $output ]]; then
    while IFS= read -r line; do echo "lintian: $line"; done <<<"$output"
  fi
  return $status
}
debian_checks() {
  local root=$1 name=$2 deb=$3
  check "the $name package has its copyright file and changelog" debian_docs "$root" "$name" "$deb"
  check "the $name package describes itself in several lines" long_description "$deb"
  check "the $name package has the manual page of $name" gzip -t "$root/usr/share/man/man1/$name.1.gz"
  if command -v lintian >/dev/null; then
    check "lintian finds no error in the $name package" lintian_clean "$deb"
  fi
}
