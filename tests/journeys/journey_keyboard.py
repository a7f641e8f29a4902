# SPDX-License-Identifier: MIT
"""Keyboard only: connect the demo gauge, record live readings and save them, open and close
the velocity picker. Focus is always on something visible and comes back to the opener."""

import os
import re

import pyatspi

from common import DEMO_ENTRY, workbook_rows
from harness import JourneyFailure, has_state, poll, text_of


def tab_to(j, role, name, limit=40, key="Tab"):
    """Presses Tab until the control holds the focus; each stop must leave the focus somewhere."""
    for _ in range(limit):
        focused = j.focused()
        if focused is not None and focused.getRoleName() == role and re.search(name, focused.name or ""):
            return focused
        j.key(key)
        poll(lambda: j.focused(), what=f"a focused control after {key}")
    raise JourneyFailure(f"no {role} {name!r} within {limit} {key} stops")


def reach(j, role, name):
    """Tab, else the arrow keys, to the control; one the keyboard cannot reach fails the check and
    gets the focus by a click, so the journey goes on."""
    try:
        return tab_to(j, role, name, limit=20)
    except JourneyFailure as error:
        j.check(False, str(error))
    try:
        return tab_to(j, role, name, limit=10, key="Down")
    except JourneyFailure:
        target = j.find(role, re.compile(name))
        j.click(target)
        return target


def activate(j, effect, what):
    """Enter on the focused control; a control that only takes Space fails the check and gets
    Space, so the journey goes on."""
    j.key("Return")
    try:
        return poll(effect, 3, what)
    except JourneyFailure:
        j.check(False, f"Enter does nothing on the focused {j.focused().name!r} ({what})")
        j.key("space")
        return poll(effect, what=what)


def focus_visible(j, role, name):
    """Reaches the control by Tab and checks that it looks different with the focus."""
    target = j.find(role, re.compile(name))
    before = j.look(target)
    focused = tab_to(j, role, name)
    j.check(j.look(focused) != before, f"the focus on {focused.name!r} does not show")
    return focused


def run(j):
    j.launch("--demo")
    with j.step("Tab to Connect, open the menu, choose the demo gauge"):
        focus_visible(j, "push button", "^Connect$")
        activate(j, lambda: next(iter(j.find_all("popup menu", "Connect")), None), "the connection menu")
        reach(j, "push button", DEMO_ENTRY.pattern)
        if j.find_all("popup menu", "Connect"):
            activate(j, lambda: j.find_all("push button", "Disconnect"), "the connection")
        j.find("push button", "Disconnect", timeout=20)

    with j.step("Start by keyboard"):
        focus_visible(j, "push button", "^Start$")
        activate(j, lambda: j.find_all("push button", "Stop"), "listening")
    with j.step("Record by keyboard"):
        tab_to(j, "push button", "^Record to XLSX$")
        activate(j, lambda: j.find_all("push button", re.compile(r"^Stop and save \(\d+\)")), "recording")
        poll(lambda: int(re.search(r"\d+", j.find("push button", re.compile("^Stop and save")).name).group(0)) >= 3,
             15, "three recorded readings")
    with j.step("Stop: the save dialog by keyboard, focus back on the page"):
        tab_to(j, "push button", "^Stop$")
        dialog = activate(j, lambda: next(iter(j.find_all("dialog")), None), "the save dialog")
        path = os.path.join(j.home, "saved", "keyboard.xlsx")
        os.makedirs(os.path.dirname(path))
        j.key("ctrl+a")
        j.type(path)
        name_field = j.find("text", re.compile("^File name"), within=dialog)
        poll(lambda: text_of(name_field) == path, what="the typed path")
        j.key("Return")
        poll(lambda: os.path.exists(path), 15, "the saved workbook")
        j.expect(len(workbook_rows(path)) > 3, "the workbook lacks the recorded readings")
        j.refocus()
        try:
            poll(lambda: (f := j.focused()) is not None and f.name == "Start", 3, "the focus back on Start")
        except JourneyFailure as error:
            j.check(False, f"{error}; it is on {getattr(j.focused(), 'name', None)!r}")

    with j.step("the velocity picker opens with Enter and Escape returns the focus to it"):
        velocity = tab_to(j, "push button", r"^\d+ m/s$")
        activate(j, lambda: next(iter(j.find_all("dialog", "Change velocity")), None), "the velocity picker")
        j.key("Escape")
        j.gone("dialog", "Change velocity")
        try:
            poll(lambda: has_state(velocity, pyatspi.STATE_FOCUSED), 3, "the focus back on the velocity")
        except JourneyFailure as error:
            j.check(False, str(error))
