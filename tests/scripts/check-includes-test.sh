#!/usr/bin/env bash
# The include check passes on the tree and fails on a planted fault of each kind.
set -euo pipefail
script=$1/scripts/check-includes.py
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

python3 "$script" "$1" >/dev/null

# plant FILE LINE: a tree of one header per folder, with LINE added to FILE; the check must fail
# and name FILE.
plant() {
  rm -rf "${tree:?}"/*
  mkdir -p "$tree"/{core,store,messaging,lang}
  echo '#pragma once' >"$tree/core/Records.h"
  printf '#pragma once\n#include "core/Records.h"\n' >"$tree/store/FilmList.h"
  printf '#pragma once\n#include "core/Records.h"\n' >"$tree/messaging/Wire.h"
  echo '#pragma once' >"$tree/lang/Language.h"
  echo "$2" >>"$tree/$1"
  if python3 "$script" "$tree" 2>"$tree/faults"; then
    echo "not caught: $2 in $1" >&2
    exit 1
  fi
  grep -q "$1" "$tree/faults" || { echo "fault not named: $1" >&2; cat "$tree/faults" >&2; exit 1; }
}

plant store/FilmList.h '#include "Records.h"'              # a bare name from another folder
plant store/FilmList.h '#include "messaging/Wire.h"'       # against the table
plant core/Records.h '#include "store/FilmList.h"'         # a circle, and against the table
plant lang/Language.h '#include "lang/Language.h"'         # its own folder by the long name
plant lang/Language.h '#include "core/Missing.h"'          # no such header

# The same tree without a fault passes.
rm -rf "${tree:?}"/*
mkdir -p "$tree"/{core,store}
echo '#pragma once' >"$tree/core/Records.h"
printf '#pragma once\n#include "core/Records.h"\n' >"$tree/store/FilmList.h"
python3 "$script" "$tree" >/dev/null
echo "include check: every planted fault caught"
