# SPDX-License-Identifier: MIT
"""Every showing, focusable control on every page has a role and a name that says what it does."""

import re

import pyatspi

from common import connect_demo, open_page, open_storage_file
from harness import extents, has_state, role_name, walk

# Roles that say nothing about what a control is.
VAGUE_ROLES = {"unknown", "filler", "panel", "redundant object", "invalid"}
# A name needs a letter or a digit: "×" or "…" alone says nothing to a screen reader.
SAYS_SOMETHING = re.compile(r"\w\w", re.UNICODE)


def offenders(j, where):
    found = []
    for acc in walk(j.window):
        if not has_state(acc, pyatspi.STATE_FOCUSABLE) or extents(acc).width <= 0:
            continue
        role, name = role_name(acc), (acc.name or "").strip()
        if role in VAGUE_ROLES or not SAYS_SOMETHING.search(name):
            parent = acc.parent
            context = f"{role_name(parent)} {parent.name!r}" if parent is not None else "-"
            found.append(f"{where}: [{role}] {name!r} in {context}")
    return found


def run(j):
    j.launch("--demo")
    report = []
    report += offenders(j, "start")
    with j.step("the connection menu"):
        j.press("push button", "Connect")
        j.find("popup menu", "Connect")
        report += offenders(j, "connection menu")
        j.key("Escape")
    connect_demo(j)
    for page in ("Live", "Measurement parameters", "Device settings", "Firmware update"):
        open_page(j, page)
        j.wait_idle()
        report += offenders(j, page)
    with j.step("the device details"):
        j.press("push button", re.compile(r"^VG-\d+"))
        j.wait_idle()
        report += offenders(j, "device details")
        j.key("Escape")
    open_page(j, "Storage")
    for kind, name in (("Points", None), ("A-scan", None), ("B-scan", None)):
        open_storage_file(j, kind, name)
        report += offenders(j, f"storage {kind}")
    with j.step("no control lacks a role or a name"):
        for line in sorted(set(report)):
            print("offender:", line)
        j.expect(not report, f"{len(set(report))} controls without a role or a name (listed above)")
