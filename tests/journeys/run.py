# SPDX-License-Identifier: MIT
"""Runs one journey: `run.py NAME --app build/velmora --tools build --out DIR [-v]`.

It starts itself again inside `dbus-run-session` with a private runtime folder, so the
program and the journey share a session bus and an accessibility bus of their own (the
bus's socket lives in the runtime folder, so journeys run side by side). A failed step
leaves NAME-fail.png and NAME-fail-tree.txt (the screen and the accessible tree) in DIR.
"""

import argparse
import importlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

# The journeys' modules are imported from the source tree, which stays free of bytecode.
sys.dont_write_bytecode = True
SESSION_MARK = "VELMORA_JOURNEY_SESSION"


def in_private_session():
    """Runs this script again under dbus-run-session with its own HOME and runtime folder."""
    folder = tempfile.mkdtemp(prefix="journey-session-")
    runtime = os.path.join(folder, "run")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=runtime, **{SESSION_MARK: "1"})
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    try:
        return subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv], env=env).returncode
    finally:
        shutil.rmtree(folder, ignore_errors=True)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Journey  # noqa: E402


def main():
    if SESSION_MARK not in os.environ:
        return in_private_session()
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
