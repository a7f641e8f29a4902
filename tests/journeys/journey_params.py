# SPDX-License-Identifier: MIT
"""Parameters: the velocity picker by mouse and by keyboard alone, a velocity typed by hand
(999 refused, 5900 kept), a probe added and deleted."""

import re

import pyatspi

from common import answer_dialog, connect_demo, in_row_of, open_page
from harness import has_state, poll

VELOCITY = re.compile(r"^\d+ m/s$")


def velocity_button(j):
    return j.find("push button", VELOCITY)


def focus_by_tab(j, acc, limit=40):
    """Tabs until `acc` holds the focus, as a keyboard user does."""
    for _ in range(limit):
        if has_state(acc, pyatspi.STATE_FOCUSED):
            return
        j.key("Tab")
        poll(lambda: j.focused() is not None, what="a focused control")
    j.expect(False, f"{acc.name!r} is not reached with Tab")


def run(j):
    j.launch("--demo")
    connect_demo(j)
    open_page(j, "Live")
    before = velocity_button(j).name

    with j.step("the picker by mouse: search, click a match"):
        j.click(velocity_button(j))
        picker = j.find("dialog", "Change velocity")
        j.click(j.find("text", "Search material or velocity…", within=picker))
        j.type("alu")
        match = j.find("list item", re.compile(r"^Alumin.*, \d+ m/s$"), within=picker)
        chosen = match.name.rsplit(", ", 1)[1]
        j.click(match)
        j.gone("dialog", "Change velocity")
        poll(lambda: velocity_button(j).name == chosen, what=f"the velocity {chosen}")
        j.expect(chosen != before, "the chosen velocity was the one in use")

    with j.step("focus returns to the velocity after the picker closes"):
        poll(lambda: has_state(velocity_button(j), pyatspi.STATE_FOCUSED), what="the velocity button's focus")

    with j.step("the picker by keyboard: Tab to a match, Enter"):
        j.key("Return")
        picker = j.find("dialog", "Change velocity")
        j.type("cop")
        match = j.find("list item", re.compile(r", \d+ m/s$"), within=picker)
        chosen = match.name.rsplit(", ", 1)[1]
        focus_by_tab(j, match)
        j.key("Return")
        j.gone("dialog", "Change velocity")
        poll(lambda: velocity_button(j).name == chosen, what=f"the velocity {chosen}")

    with j.step("the picker's search: Down to the first match, Enter"):
        j.key("Return")
        picker = j.find("dialog", "Change velocity")
        j.type("tita")
        match = j.find("list item", re.compile(r", \d+ m/s$"), within=picker)
        chosen = match.name.rsplit(", ", 1)[1]
        j.key("Down")
        poll(lambda: has_state(match, pyatspi.STATE_FOCUSED), what="Down to reach the first match")
        j.key("Return")
        j.gone("dialog", "Change velocity")
        poll(lambda: velocity_button(j).name == chosen, what=f"the velocity {chosen}")

    open_page(j, "Measurement parameters")
    with j.step("a typed velocity of 999 is refused"):
        j.press("push button", "Enter manually")
        dialog = j.find("dialog", "Sound velocity, m/s")
        field = j.find("text", "Sound velocity, m/s", within=dialog)
        j.click(field)
        j.key("ctrl+a")
        j.type("999")
        poll(lambda: not has_state(j.find("push button", "Apply", within=dialog), pyatspi.STATE_ENABLED),
             what="Apply to refuse 999")
    with j.step("5900 is kept"):
        j.key("ctrl+a")
        j.type("5900")
        j.key("Return")
        j.gone("dialog", "Sound velocity, m/s")
        j.find("label", "5900 m/s")
        j.find("label", "entered manually")

    with j.step("add a probe"):
        sn = j.find("text", "Probe S/N")
        j.click(sn)
        j.key("ctrl+a")
        j.type("4321")
        j.press("push button", "Add")
        note = j.wait_text(r"#?4321\b")
    with j.step("delete it after the confirmation"):
        delete = poll(lambda: in_row_of(j, note, "push button", "Delete"), what="the probe's Delete button")
        j.click(delete)
        answer_dialog(j, "Delete the probe?", "Delete")
        poll(lambda: not j.shows_text(r"#?4321\b"), what="the probe to go")
