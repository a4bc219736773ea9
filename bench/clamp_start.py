#!/usr/bin/env python3
"""Starts the real game with the numbers of its shipped tuning files at their extremes
and times the start and the close.

For every tuning file of the game folder, one file at a time, and then for all of them
at once, every number of the file(s) is written huge, hugely negative or as "nan" (the
readers pin each to its clamp). Each case starts the game headless on a first run (a
fresh per-user folder, so the sound conversion runs too):

  - once to its first screen (the log line that the loading picture leaves), timing it,
    then SIGTERM there;
  - again with SIGTERM sent at points through the start (fixed seconds and fractions of
    the time the first run took), timing how long the game takes to end after it.

A case passes when the first screen comes within --menu-limit seconds and every SIGTERM
ends the game, with exit status 0 and its log closed, within --close-limit seconds.

    bench/clamp_start.py build/game [--only Background.cfg] [--extremes huge,nan]

Not run by CI: a whole pass starts the game a few hundred times.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

EXTREMES = {"huge": "99999999999", "negative": "-99999999999", "nan": "nan"}
MENU_LINE = "Texture  Loading  Destruction."
NUMBERS = re.compile(r"^[0-9.\- \t\r]*[0-9][0-9.\- \t\r]*$")


def extreme_text(path, extreme):
    """The file's text with every number of every key=value line replaced by `extreme`."""
    out = []
    with open(path, encoding="latin-1") as f:
        for line in f.read().split("\n"):
            key, eq, value = line.partition("=")
            # ElementsCount sizes a list that follows it: a huge one only reads defaults.
            if eq and NUMBERS.match(value) and key != "ElementsCount":
                count = len(re.findall(r"[0-9.\-]*[0-9][0-9.\-]*", value))
                line = key + "=" + " ".join([extreme] * count)
            out.append(line)
    return "\n".join(out)


def make_game(root, game, files, extreme):
    """A game folder linking to `game`, with its tuning files `files` at `extreme`."""
    shutil.rmtree(root, ignore_errors=True)
    config = os.path.join(root, "Data", "Config")
    os.makedirs(config)
    for name in os.listdir(game):
        if name != "Data":
            os.symlink(os.path.join(game, name), os.path.join(root, name))
    for name in os.listdir(os.path.join(game, "Data")):
        if name != "Config":
            os.symlink(os.path.join(game, "Data", name), os.path.join(root, "Data", name))
    for name in os.listdir(os.path.join(game, "Data", "Config")):
        source = os.path.join(game, "Data", "Config", name)
        if name in files:
            with open(os.path.join(config, name), "w", encoding="latin-1") as f:
                f.write(extreme_text(source, extreme))
        else:
            shutil.copy(source, os.path.join(config, name))


class Run:
    """One start of the game in `folder`, with a fresh per-user folder."""

    def __init__(self, folder, work):
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(os.path.join(work, "data"))
        os.makedirs(os.path.join(work, "run"), mode=0o700)
        self.work = work
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.update(XDG_DATA_HOME=os.path.join(work, "data"), XDG_RUNTIME_DIR=os.path.join(work, "run"),
                   SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", PLATFORM_MSGBOX="stderr")
        self.stderr = open(os.path.join(work, "stderr"), "w")
        self.started = time.monotonic()
        self.process = subprocess.Popen(["./orblight"], cwd=folder, env=env, stderr=self.stderr,
                                        stdout=subprocess.DEVNULL)

    def log(self):
        for base, _, names in os.walk(os.path.join(self.work, "data")):
            if "Objects.log" in names:
                with open(os.path.join(base, "Objects.log"), encoding="latin-1") as f:
                    return f.read()
        return ""

    def await_menu(self, limit):
        """Seconds to the first screen, or None when it did not come within `limit`."""
        while time.monotonic() - self.started < limit:
            if MENU_LINE in self.log():
                return time.monotonic() - self.started
            if self.process.poll() is not None:
                return None
            time.sleep(0.05)
        return None

    def terminate(self, limit):
        """Sends SIGTERM; (seconds to the end, exit status, log closed), the game killed
        when it has not ended within `limit` (status None)."""
        sent = time.monotonic()
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            code = None
        took = time.monotonic() - sent
        self.stderr.close()
        log = self.log()
        # Before SDL takes the signal over (the first milliseconds, no log yet) its default
        # action ends the game, which has written nothing: that is an end too.
        if code == -signal.SIGTERM and not log:
            return took, 0, True
        return took, code, log.rstrip().endswith("End of log")


def run_case(name, folder, work, args):
    failures = []
    first = Run(folder, work)
    menu = first.await_menu(args.menu_limit)
    took, code, closed = first.terminate(args.close_limit)
    if menu is None:
        failures.append("no first screen within %gs" % args.menu_limit)
    closes = [(menu or 0.0, took, code, closed)]
    span = menu if menu is not None else args.menu_limit
    points = sorted(set([p for p in args.at if p < span] + [round(span * f, 2) for f in (0.25, 0.5, 0.75, 0.95)]))
    for at in points:
        run = Run(folder, work)
        time.sleep(max(0.0, at - (time.monotonic() - run.started)))
        took, code, closed = run.terminate(args.close_limit)
        closes.append((at, took, code, closed))
    for at, took, code, closed in closes:
        if code is None or took > args.close_limit:
            failures.append("SIGTERM at %.2fs: not ended within %gs" % (at, args.close_limit))
        elif code != 0 or not closed:
            failures.append("SIGTERM at %.2fs: exit %s, log %s" % (at, code, "closed" if closed else "not closed"))
    worst = max(c[1] for c in closes)
    print("%-28s menu %7s  close worst %.2fs over %d  %s" % (
        name, "%.1fs" % menu if menu is not None else "NONE", worst, len(closes),
        "ok" if not failures else "FAIL: " + "; ".join(failures)), flush=True)
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("game", help="the assembled game folder (build/game)")
    parser.add_argument("--only", action="append", help="a tuning file to take (repeatable); 'all' for all at once")
    parser.add_argument("--extremes", default="huge,negative,nan")
    parser.add_argument("--menu-limit", type=float, default=60.0)
    parser.add_argument("--close-limit", type=float, default=2.0)
    parser.add_argument("--at", type=float, nargs="*", default=[0.05, 0.3, 1.0, 2.0],
                        help="seconds after the start to send SIGTERM, besides fractions of the start")
    args = parser.parse_args()
    game = os.path.abspath(args.game)
    config = os.path.join(game, "Data", "Config")
    files = sorted(n for n in os.listdir(config) if n.endswith(".cfg") or n.endswith(".ini"))
    cases = [[f] for f in files] + [files]
    if args.only:
        cases = [files if o == "all" else [o] for o in args.only]
    scratch = tempfile.mkdtemp(prefix="clamp_start_")
    ok = True
    try:
        for extreme in args.extremes.split(","):
            for chosen in cases:
                name = "%s %s" % ("all" if len(chosen) > 1 else chosen[0], extreme)
                folder = os.path.join(scratch, "game")
                make_game(folder, game, set(chosen), EXTREMES[extreme])
                # Files written this very second are read from disk at every key (their times
                # may still move); a player's tuning files are older than that.
                time.sleep(3)
                ok = run_case(name, folder, os.path.join(scratch, "work"), args) and ok
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
