# SPDX-License-Identifier: MIT
"""Parameters: the velocity picker by mouse and by keyboard alone, a velocity typed by hand
(999 refused, 5900 kept), a probe added and deleted."""

import re

import pyatspi

from common import answer_dialog, connect_demo, enter_opens, in_row_of, open_page
from harness import JourneyFailure, has_state, poll

VELOCITY = re.compile(r"^\d+ m/s$")
MATCH = re.compile(r", \d+ m/s$")


def velocity_button(j):
    return j.find("push button", VELOCITY)


def other_match(j, picker, current):
    """The first of the picker's matches whose velocity is not `current`."""
    return poll(lambda: next((m for m in j.find_all("list item", MATCH, within=picker)
                              if m.name.rsplit(", ", 1)[1] != current), None),
                what="a match with another velocity")


def focus_by_tab(j, acc, limit=30):
    """Tabs until `acc` holds the focus, as a keyboard user does; answers whether it got there."""
    for _ in range(limit):
        if has_state(acc, pyatspi.STATE_FOCUSED):
            return True
        j.key("Tab")
        poll(lambda: j.focused() is not None, what="a focused control")
    return j.check(False, f"{acc.name!r} is not reached with Tab")


def choose_by_keyboard(j, match):
    """Enter on the focused match; a match the keyboard cannot reach is clicked, so the journey
    goes on after the failed check."""
    if has_state(match, pyatspi.STATE_FOCUSED):
        j.key("Return")
    else:
        j.click(match)


def run(j):
    j.launch("--demo")
    connect_demo(j)
    open_page(j, "Live")
    with j.step("Start shows the gauge's parameters"):
        j.press("push button", "Start")
        before = velocity_button(j).name

    with j.step("the picker by mouse: search, click a match"):
        j.click(velocity_button(j))
        picker = j.find("dialog", "Change velocity")
        j.click(j.find("text", "Search material or velocity…", within=picker))
        j.type("6")
        match = other_match(j, picker, before)
        chosen = match.name.rsplit(", ", 1)[1]
        j.click(match)
        j.gone("dialog", "Change velocity")
        poll(lambda: velocity_button(j).name == chosen, what=f"the velocity {chosen}")
        j.expect(chosen != before, "the chosen velocity was the one in use")

    with j.step("focus returns to the velocity after the picker closes"):
        poll(lambda: has_state(velocity_button(j), pyatspi.STATE_FOCUSED), what="the velocity button's focus")

    with j.step("the picker by keyboard: Tab to a match, Enter"):
        picker = enter_opens(j, "dialog", "Change velocity")
        j.type("3")
        match = other_match(j, picker, velocity_button(j).name)
        chosen = match.name.rsplit(", ", 1)[1]
        focus_by_tab(j, match)
        choose_by_keyboard(j, match)
        j.gone("dialog", "Change velocity")
        poll(lambda: velocity_button(j).name == chosen, what=f"the velocity {chosen}")

    with j.step("the picker's search: Down to the first match, Enter"):
        focus_by_tab(j, velocity_button(j))
        picker = enter_opens(j, "dialog", "Change velocity")
        j.type("5")
        match = j.find("list item", MATCH, within=picker)
        chosen = match.name.rsplit(", ", 1)[1]
        j.key("Down")
        try:
            poll(lambda: has_state(match, pyatspi.STATE_FOCUSED), 3, "Down to reach the first match")
        except JourneyFailure as error:
            j.check(False, str(error))
        choose_by_keyboard(j, match)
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
        j.key("Return")
        poll(lambda: field.description, what="the field to say why 999 is refused")
        j.find("dialog", "Sound velocity, m/s")
    with j.step("5900 is kept"):
        j.key("ctrl+a")
        j.type("5900")
        j.key("Return")
        j.gone("dialog", "Sound velocity, m/s")
        j.find("label", "5900 m/s")
        j.find("label", "entered manually")

    with j.step("add a probe"):
        sn = j.reveal("text", "Probe S/N")
        j.click(sn)
        j.key("ctrl+a")
        j.type("4321")
        j.press("push button", "Add")
        note = j.find("label", re.compile(r"\b4321\b"))
    with j.step("delete it after the confirmation"):
        delete = poll(lambda: in_row_of(j, note, "push button", "Delete"), what="the probe's Delete button")
        j.click(delete)
        answer_dialog(j, "Delete the probe?", "Delete")
        j.gone("label", re.compile(r"\b4321\b"))
