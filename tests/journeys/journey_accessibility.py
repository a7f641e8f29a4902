# SPDX-License-Identifier: MIT
"""Every showing, focusable control on every page has a role and a name that says what it does."""

import re

import pyatspi

from common import DEMO_ENTRY, open_page
from harness import extents, has_state, role_name, walk
from storage_steps import expand_project, open_file

# Roles that say nothing about what a control is.
VAGUE_ROLES = {"unknown", "filler", "panel", "redundant object", "invalid"}
# A name needs a letter or a digit: "×" or "…" alone says nothing to a screen reader.
SAYS_SOMETHING = re.compile(r"\w\w", re.UNICODE)


# Scroll bars are announced by their role and orientation; a drop-down's text field is the
# drop-down's own display, named by the drop-down.
def exempt(acc):
    return role_name(acc) == "scroll bar" or (role_name(acc) == "text" and role_name(acc.parent) == "combo box")


def offenders(j, where):
    found = []
    for acc in walk(j.window):
        if not has_state(acc, pyatspi.STATE_FOCUSABLE) or extents(acc).width <= 0 or exempt(acc):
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
        menu = j.find("popup menu", "Connect")
        j.wait_idle()
        report += offenders(j, "connection menu")
        j.press("push button", DEMO_ENTRY, within=menu)
        j.find("push button", "Disconnect", timeout=20)
    for page in ("Live", "Measurement parameters", "Device settings", "Firmware update"):
        open_page(j, page)
        j.wait_idle()
        report += offenders(j, page)
    with j.step("the device details"):
        j.press("push button", "Device details")
        j.wait_idle()
        report += offenders(j, "device details")
        j.key("Escape")
    open_page(j, "Storage")
    with j.step("expand Boiler 3"):
        expand_project(j, "Boiler 3")
    for section, index in (("Points", 1), ("A-scan", 0), ("B-scan", 0)):
        with j.step(f"storage: {section}"):
            open_file(j, "Boiler 3", section, index)
            j.wait_idle()
            report += offenders(j, f"storage {section}")
    with j.step("no control lacks a role or a name"):
        for line in sorted(set(report)):
            print("offender:", line)
        j.expect(not report, f"{len(set(report))} controls without a role or a name (listed above)")
