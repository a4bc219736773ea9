#!/usr/bin/env python3
"""Checks that every widget id has one name, in ui/CommandIds.h, and that the names
and the forms agree.

Usage: scripts/check_widget_ids.py [root]
       scripts/check_widget_ids.py --self-test
- No two names of the widget ids (the first enum of ui/CommandIds.h) share a number.
- Every id a form of data/Data/Forms gives a widget is named there, alone or inside a
  kId...First .. kId...Last run; and every named number is carried by some form, so a
  command cannot wait on a button that no form has.
- No game folder names a widget id again (a `kId...` constant given a number outside
  ui/CommandIds.h), and no test or script clicks a widget of a form by a bare number, and no
  code looks one up by number.
Exit status 1 with one line per offence.
--self-test plants one offence of each kind in a scratch tree and checks that each is
caught and that the clean tree passes."""
import os, re, shutil, sys, tempfile

IDS_HEADER = os.path.join("ui", "CommandIds.h")
FORMS = os.path.join("data", "Data", "Forms")
NAME = re.compile(r'^\s*(kId\w+)\s*=\s*(\d+)\s*,')
DEFINE = re.compile(r'^\s*DEFINE\s+(\w+)\s+(\d+)')
ELEMENT_ID = re.compile(r'^\s*ELEMENT\s+\w+\s+ID\s+(\w+)')
# A widget id named again: `kIdSomething = 12` (kIdle and the like are other words).
RENAMED = re.compile(r'\b(kId[A-Z]\w*)\s*=\s*\d+')
# A click on a form's widget by number: `Click...(..."Form", 12` or `(FormId::Form, 12`.
BARE_CLICK = re.compile(r'\b\w*(?:Click|Press)\w*\((?:[^(),]*,\s*)?(?:"\w+"|FormId::\w+),\s*\d')
# A widget of a form looked up by number (the widget tests' own fixture forms may).
BARE_LOOKUP = re.compile(r'\bFindChild\(\s*\d')
FIXTURE_FORMS = os.path.join("tests", "ui")
CODE_FOLDERS_SKIPPED = {"tools", "data", "cmake", "scripts", "docs", "build"}
SOURCES = (".h", ".cpp")


def read_names(root):
    """The names of the widget ids, in order: (name, number, line)."""
    names = []
    with open(os.path.join(root, IDS_HEADER)) as f:
        for n, line in enumerate(f, 1):
            if line.strip() == "};":
                break  # the message-box codes that follow are another set of numbers
            m = NAME.match(line)
            if m:
                names.append((m.group(1), int(m.group(2)), n))
    return names


def read_form_ids(root):
    """Every widget id the forms give: {number: [form files]}."""
    ids = {}
    folder = os.path.join(root, FORMS)
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".kmf"):
            continue
        defines = {}
        with open(os.path.join(folder, name)) as f:
            for line in f:
                d, e = DEFINE.match(line), ELEMENT_ID.match(line)
                if d:
                    defines[d.group(1)] = int(d.group(2))
                elif e and e.group(1) in defines:
                    ids.setdefault(defines[e.group(1)], []).append(name)
    return ids


def named_numbers(names):
    """Each number a name covers: itself, and the runs between a First and its Last."""
    covered = {number for _, number, _ in names}
    by_name = {name: number for name, number, _ in names}
    for name, first, _ in names:
        if name.endswith("First") and name[:-5] + "Last" in by_name:
            covered.update(range(first, by_name[name[:-5] + "Last"] + 1))
    return covered


def check_names(root):
    names = read_names(root)
    form_ids = read_form_ids(root)
    offences = []
    first = {}
    for name, number, line in names:
        if number in first:
            offences.append("%s:%d: %s names %d, as %s does" % (IDS_HEADER, line, name, number, first[number]))
        first.setdefault(number, name)
        if number not in form_ids:
            offences.append("%s:%d: %s (%d) is the id of no widget of the forms" % (IDS_HEADER, line, name, number))
    covered = named_numbers(names)
    for number, forms in sorted(form_ids.items()):
        if number not in covered:
            offences.append("%s: widget id %d has no name in %s" % (", ".join(forms), number, IDS_HEADER))
    return offences


def source_files(root):
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if not os.path.isdir(path) or top.startswith(".") or top in CODE_FOLDERS_SKIPPED or \
                os.path.exists(os.path.join(path, "CMakeCache.txt")):
            continue
        for folder, dirs, files in os.walk(path):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCES):
                    yield os.path.join(folder, name)


def check_sources(root):
    offences = []
    for path in source_files(root):
        relative = os.path.relpath(path, root)
        if relative == IDS_HEADER:
            continue
        in_tests = relative.split(os.sep)[0] in ("tests", "bench")
        own_forms = relative.startswith(FIXTURE_FORMS + os.sep)
        with open(path, errors="replace") as f:
            for n, line in enumerate(f, 1):
                m = RENAMED.search(line)
                if m and not in_tests:
                    offences.append("%s:%d: %s names a widget id outside %s" % (relative, n, m.group(1), IDS_HEADER))
                if (in_tests and BARE_CLICK.search(line)) or (not own_forms and BARE_LOOKUP.search(line)):
                    offences.append("%s:%d: a widget addressed by number: %s" % (relative, n, line.strip()))
    return offences


def check(root):
    return check_names(root) + check_sources(root)


def self_test(root):
    plants = [
        (IDS_HEADER, "    kIdExit = 2,\n", "    kIdExit = 2,\n    kIdLeave = 2,\n", "names 2"),
        (IDS_HEADER, "    kIdExit = 2,\n", "    kIdExit = 2,\n    kIdNowhere = 9999,\n", "no widget"),
        (os.path.join(FORMS, "WinBox.kmf"), "DEFINE id280 280", "DEFINE id280 281", "281 has no name"),
        (os.path.join("game", "Planted.cpp"), None, "const int kIdPauseButton = 11;\n", "outside"),
        (os.path.join("tests", "app", "planted_test.cpp"), None, 'ClickWidget(h, "MainMenu", 1);\n', "by number"),
        (os.path.join("tests", "screens", "planted_test.cpp"), None, "Click(FormId::MsgBox, 202);\n", "by number"),
        (os.path.join("game", "Planted.cpp"), None, "ok = form->FindChild(195);\n", "by number"),
    ]
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for folder in ("ui", FORMS):
            shutil.copytree(os.path.join(root, folder), os.path.join(scratch, folder))
        for folder in ("game", os.path.join("tests", "app"), os.path.join("tests", "screens")):
            os.makedirs(os.path.join(scratch, folder), exist_ok=True)
        clean = check(scratch)
        if clean:
            print("self-test: the clean tree fails:\n" + "\n".join(clean))
            failed = 1
        for relative, old, new, expected in plants:
            path = os.path.join(scratch, relative)
            before = open(path).read() if os.path.exists(path) else None
            with open(path, "w") as f:
                f.write(new if old is None else before.replace(old, new, 1))
            found = check(scratch)
            if not any(expected in o for o in found):
                print("self-test: %s planted in %s is not caught: %s" % (new.strip(), relative, found))
                failed = 1
            if before is None:
                os.remove(path)
            else:
                with open(path, "w") as f:
                    f.write(before)
    return failed


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test(here)
    offences = check(sys.argv[1] if len(sys.argv) > 1 else here)
    for o in offences:
        print(o)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
