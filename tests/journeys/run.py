# SPDX-License-Identifier: MIT
"""Runs one journey: `run.py NAME --app build/velmora --tools build --out DIR [-v]`.

Started inside `dbus-run-session`, so the program and the journey share a private
session bus and its accessibility bus. A failed step leaves NAME-fail.png and
NAME-fail-tree.txt (the screen and the accessible tree) in DIR.
"""

import argparse
import importlib
import os
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Journey  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("name")
    parser.add_argument("--app", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("-v", "--verbose", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    module = importlib.import_module(f"journey_{args.name}")
    journey = Journey(args.name, os.path.abspath(args.app), os.path.abspath(args.tools),
                      os.path.abspath(args.out), args.verbose)
    started = time.monotonic()
    try:
        module.run(journey)
    except Exception as error:  # any failure ends the journey with its evidence
        base = journey.save_evidence()
        traceback.print_exc()
        print(f"FAILED at step: {journey.current_step}\n  {error}\n  evidence: {base}.png, {base}-tree.txt")
        return 1
    finally:
        journey.close()
    if journey.failures:
        print(f"FAILED: {len(journey.failures)} checks", *journey.failures, sep="\n  ")
        return 1
    print(f"passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
