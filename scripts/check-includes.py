#!/usr/bin/env python3
"""Checks every include line of the source tree against the layering.

An include of a header in another folder names that folder from the repository root
("store/FilmOperations.h"); a bare name is for a header beside the including file. A folder
includes only the folders its row below allows, and no two folders include each other.

    scripts/check-includes.py [ROOT]     exits 1 and names each fault when there is one
"""
import os
import re
import sys

# Which folders each folder may include, beside itself. The README's source map repeats it.
ALLOWED = {
    "core": set(),
    "messaging": {"core"},
    "lang": {"core"},
    "store": {"core"},
    "transfer": {"core"},
    "images": set(),
    "exchange": {"store", "messaging", "core"},
    "ui": {"store", "transfer", "images", "lang", "exchange", "messaging", "core"},
    "app": {"ui", "exchange", "lang", "store", "transfer", "images", "messaging", "core"},
    "tool": {"store", "transfer", "images", "lang", "core"},
    "server": {"messaging", "core"},
    "fuzz": {"messaging", "transfer", "core"},
    "bench": {"app", "ui", "exchange", "lang", "store", "transfer", "images", "messaging", "core", "server", "tool", "tests"},
    "tests": {"app", "ui", "exchange", "lang", "store", "transfer", "images", "messaging", "core", "server", "tool"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".h", ".cpp")
SKIPPED = {".git", "build", "node_modules"}


def source_files(root):
    for folder in sorted(ALLOWED):
        top = os.path.join(root, folder)
        for path, dirs, files in os.walk(top):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED and not d.startswith("build"))
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.join(path, name)


def check(root):
    faults = []
    uses = {}
    for path in source_files(root):
        relative = os.path.relpath(path, root)
        folder = relative.split(os.sep)[0]
        here = os.path.dirname(path)
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                where = f"{relative}:{number}"
                if name.endswith(".moc"):
                    continue
                if "/" not in name:
                    if not os.path.exists(os.path.join(here, name)):
                        faults.append(f'{where}: "{name}" is not beside this file: name its folder')
                    continue
                if not os.path.exists(os.path.join(root, name)):
                    faults.append(f'{where}: "{name}" is no file under the root')
                    continue
                target = name.split("/")[0]
                if target == folder:
                    if os.path.dirname(os.path.join(root, name)) == here:
                        faults.append(f'{where}: "{name}" is beside this file: use its bare name')
                    continue
                if target not in ALLOWED:
                    faults.append(f'{where}: "{name}" is in no known folder')
                    continue
                if target not in ALLOWED[folder]:
                    faults.append(f'{where}: {folder}/ may not include {target}/ ("{name}")')
                uses.setdefault(folder, {}).setdefault(target, where)
    for folder, targets in sorted(uses.items()):
        for target, where in sorted(targets.items()):
            back = uses.get(target, {}).get(folder)
            if back and folder < target:
                faults.append(f"{folder}/ and {target}/ include each other ({where}, {back})")
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} include faults", file=sys.stderr)
        return 1
    print("includes follow the layering")
    return 0


if __name__ == "__main__":
    sys.exit(main())
