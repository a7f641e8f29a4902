# SPDX-License-Identifier: MIT
"""Steps many journeys share: connecting the demo gauge, going to a page or workspace."""

import glob
import os
import re

import pyatspi

from harness import JourneyFailure, extents, has_state, poll, role_name, text_of

DEMO_ENTRY = re.compile(r"^Demo gauge")


def choose_demo(j):
    with j.step("open the connection menu and choose the demo gauge"):
        j.press("push button", "Connect")
        menu = j.find("popup menu", "Connect")
        j.press("push button", DEMO_ENTRY, within=menu)


def connect_demo(j):
    choose_demo(j)
    with j.step("the gauge connects"):
        j.find("push button", "Disconnect", timeout=20)
        j.gone("popup menu", "Connect")


def disconnect(j):
    with j.step("disconnect from the header"):
        j.press("push button", "Disconnect")
        j.find("label", "Not connected")
        j.find("push button", "Connect")


def reveal_or_partly(j, role, name):
    """Scrolls a control into view and clicks it. One that cannot be scrolled fully into view
    fails the check and is clicked on its visible top, so the journey goes on."""
    try:
        acc = j.reveal(role, name)
        j.click(acc)
    except JourneyFailure as error:
        j.check(False, str(error))
        acc = j.laid_out(role, name)[0]
        j.click(acc, at=(0.5, 0.15))
    return acc


def field_after_typing(j, name, text):
    """Selects the field's text, types `text` key by key and leaves with Tab; answers what it shows."""
    field = reveal_or_partly(j, "text", name)
    j.key("ctrl+a")
    j.type(text)
    j.key("Tab")
    poll(lambda: not has_state(field, pyatspi.STATE_FOCUSED), what=f"focus to leave {name}")
    return text_of(field)


def save_through_dialog(j, path):
    """Answers the open save dialog with `path`; it must not start in the working folder."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    dialog = j.find("dialog", None, timeout=15)
    look_in = j.find("combo box", None, within=dialog)  # the first: the folder shown
    j.check(look_in.name.rstrip("/") != j.workdir, f"the save dialog opens in the working folder {j.workdir}")
    j.choose_in_file_dialog(dialog, path)


def stored_setting(j, key):
    """The raw INI value of a `vlm.*` key from the program's settings file, or None."""
    for ini in glob.glob(os.path.join(j.home, ".config", "**", "*.conf"), recursive=True) + \
            glob.glob(os.path.join(j.home, ".config", "**", "*.ini"), recursive=True):
        with open(ini, encoding="utf-8", errors="replace") as text:
            for line in text:
                if line.startswith(key + "="):
                    return line[len(key) + 1:].strip()
    return None


def workbook_rows(path):
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True)
    return [row for row in book.worksheets[0].iter_rows(values_only=True)]


NAV_ROLES = ("page tab", "radio button", "push button", "toggle button")


def open_page(j, name):
    """Goes to a workspace or a device page by its tab; the tab must say it is the current one."""
    with j.step(f"go to {name}"):
        tab = poll(lambda: next((a for a in j.find_all(None, name) if role_name(a) in NAV_ROLES), None),
                   what=f"the {name} tab")
        j.click(tab)
        current = lambda: has_state(tab, pyatspi.STATE_CHECKED) or has_state(tab, pyatspi.STATE_SELECTED)
        try:
            poll(current, 3, f"the {name} tab to be current")
        except JourneyFailure as error:
            j.check(False, str(error))


def in_row_of(j, anchor, role, name):
    """The control with that role and name on the same line as `anchor` (a table's row)."""
    top = extents(anchor)
    for acc in j.find_all(role, name):
        ext = extents(acc)
        centre = ext.y + ext.height // 2
        if top.y - 4 <= centre <= top.y + max(top.height, ext.height) + 4:
            return acc
    return None


def answer_dialog(j, title, button):
    """Presses `button` in the program's own dialog titled `title` and waits for it to close."""
    dialog = j.find("dialog", title)
    j.press("push button", button, within=dialog)
    j.gone("dialog", title)


def enter_opens(j, role, name):
    """Presses Enter on the focused button and answers the control it opens. A button that only
    takes Space is a failed check; Space then opens it so the journey goes on."""
    j.key("Return")
    try:
        return j.find(role, name, timeout=3)
    except JourneyFailure:
        j.check(False, f"Enter on the focused button does not open {name!r}")
        j.key("space")
        return j.find(role, name)
