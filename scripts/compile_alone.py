#!/usr/bin/env python3
"""Compiles every source file of the tree on its own and fails on any that does not.

Usage: scripts/compile_alone.py <build folder> [jobs]
The build folder is configured without the unity build (a configure alone is enough:
only the precompiled headers are built there); its compile database gives each file's
own command, as a build of that folder would run it. Each file is checked for errors
only (-fsyntax-only), so a file that leans on an include of another file of its unit
fails here as it would in a build that compiles the files one at a time.
Exit status 1 with each failing file and its first errors."""
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

ERROR_LINES = 12


def arguments(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def own_command(entry):
    """The entry's compile command, checking its file alone: no object written."""
    args, out, i = arguments(entry), [], 0
    while i < len(args):
        if args[i] in ("-o", "-MF", "-MT", "-MQ"):
            i += 2
            continue
        if args[i] in ("-c", "-MD", "-MMD"):
            i += 1
            continue
        out.append(args[i])
        i += 1
    return out + ["-fsyntax-only"]


def entries(database, root):
    """The database's precompiled-header units (built first: every file of a target
    uses its target's) and its entries for the tree's own .cpp and .c files, each file
    once."""
    seen, headers, sources = set(), [], []
    for entry in database:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if path in seen:
            continue
        seen.add(path)
        if path.endswith("cmake_pch.hxx.cxx"):
            headers.append((path, entry))
        elif path.startswith(root + os.sep) and path.endswith((".cpp", ".c")):
            sources.append((path, entry))
    return headers, sources


def header_output(entry):
    """The precompiled header a unit writes."""
    args = arguments(entry)
    return os.path.join(entry["directory"], args[args.index("-o") + 1])


def header_groups(headers):
    """The precompiled-header units grouped by their command with the target's own
    folder left out: the test executables' headers (and a few libraries') are one and
    the same header compiled the same way, so one of each group is compiled and copied
    over the others'."""
    groups = {}
    for path, entry in headers:
        own = re.search(r"/CMakeFiles/[^/]+\.dir/", path)
        command = shlex.join(arguments(entry)).replace(own.group(0), "/CMakeFiles/-.dir/") \
            if own else path
        groups.setdefault((entry["directory"], command), []).append((path, entry))
    return list(groups.values())


def build_headers(pool, headers, root):
    """Compiles the first header of each group and copies it over the others'; returns
    the failures as run_all does."""
    groups = header_groups(headers)
    failed = run_all(pool, arguments, [group[0] for group in groups], root)
    if not failed:
        for first, *others in groups:
            for _, entry in others:
                shutil.copyfile(header_output(first[1]), header_output(entry))
    return failed


def run(command, item):
    path, entry = item
    done = subprocess.run(command(entry), cwd=entry["directory"], capture_output=True, text=True)
    return path, done.returncode, done.stderr


def run_all(pool, command, items, root):
    """Runs the command of each item; returns the failures as (file, errors)."""
    return [(os.path.relpath(path, root), errors)
            for path, code, errors in pool.map(lambda item: run(command, item), items) if code != 0]


def report(failed, what):
    for path, errors in sorted(failed):
        print(f"{path} {what}:")
        print("\n".join(errors.splitlines()[:ERROR_LINES]))
        print()


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) == 3 else os.cpu_count() or 2
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    try:
        with open(os.path.join(build, "compile_commands.json")) as f:
            database = json.load(f)
    except (OSError, ValueError) as e:
        print(f"compile_alone: cannot read the compile database of {build}: {e}", file=sys.stderr)
        return 2
    headers, sources = entries(database, root)
    if not sources:
        print(f"compile_alone: the compile database of {build} names no source file", file=sys.stderr)
        return 2
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        failed = build_headers(pool, headers, root)
        if failed:
            report(failed, "(a precompiled header) does not compile")
            return 1
        failed = run_all(pool, own_command, sources, root)
    report(failed, "does not compile on its own")
    if failed:
        print(f"{len(failed)} of {len(sources)} files do not compile on their own "
              "(a missing include, hidden by the unity build).")
        return 1
    print(f"All {len(sources)} files compile on their own.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
