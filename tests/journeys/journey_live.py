# SPDX-License-Identifier: MIT
"""Live: start, watch readings and statistics, record, stop and save the workbook; type a
tolerance limit as a person does; Record looks disabled exactly when it is."""

import os
import re

import pyatspi

from common import connect_demo, field_after_typing, save_through_dialog, stored_setting, workbook_rows
from harness import JourneyFailure, extents, has_state, look_difference, poll

READINGS = re.compile(r"^Readings: (\d+)$")
RECORD = re.compile(r"^(Record to XLSX|Stop and save \((\d+)\))$")
# Looks closer than this (in colour levels) are the same look; enabled and disabled differ by far more.
SAME_LOOK = 8


def readings(j):
    return int(READINGS.match(j.find("label", READINGS).name).group(1))


def run(j):
    j.launch("--demo")
    connect_demo(j)
    record = j.find("push button", RECORD)
    with j.step("before Start, Record (disabled) is drawn"):
        disabled_look = j.look(record, "record-disabled")

    with j.step("Start: the reading and the statistics move"):
        start = j.press("push button", "Start")
        where = (extents(start).x, extents(start).y)
        stop = j.find("push button", "Stop")
        first = poll(lambda: readings(j) >= 2, 15, "two readings") and readings(j)
        poll(lambda: readings(j) > first, 10, "the readings count to move")
        j.find("label", re.compile(r"^Max: \d+\.\d\d$"))
        j.check((extents(stop).x, extents(stop).y) == where,
                f"Start/Stop moved from {where} to {(extents(stop).x, extents(stop).y)} under the pointer")

    with j.step("while listening, Record (enabled) looks different from before Start"):
        enabled_look = j.look(record, "record-enabled")
        j.expect(look_difference(enabled_look, disabled_look) > SAME_LOOK, "Record looks the same enabled and disabled")

    with j.step("record a few readings"):
        j.press("push button", "Record to XLSX")
        poll(lambda: (m := RECORD.match(j.find("push button", RECORD).name)) and m.group(2)
                      and int(m.group(2)) >= 5, 15, "five recorded readings")

    with j.step("Stop saves the recording through the save dialog"):
        seen = int(RECORD.match(j.find("push button", RECORD).name).group(2))
        j.press("push button", "Stop")
        path = os.path.join(j.home, "saved", "live.xlsx")
        save_through_dialog(j, path)
        j.find("push button", "Start", timeout=15)

    with j.step("the workbook holds at least the readings seen"):
        rows = poll(lambda: os.path.exists(path) and workbook_rows(path), 10, "the saved workbook")
        j.expect(len(rows) - 1 >= seen, f"the workbook has {len(rows) - 1} readings, {seen} were seen")

    # Qt 6.4 does not expose a Quick control's disabled state, so the look is compared
    # with the same state before Start.
    with j.step("after Stop, Record (disabled again) looks as it did before Start"):
        apart = look_difference(j.look(record, "record-after-stop"), disabled_look)
        j.check(apart <= SAME_LOOK, f"Record looks enabled while it is disabled ({apart} levels from its disabled look)")

    with j.step("tolerance typed as a person types it"):
        box = j.press("check box", "Tolerance")
        poll(lambda: has_state(box, pyatspi.STATE_CHECKED), what="the tolerance to be on")
        shown = field_after_typing(j, "min", "10.2")
        j.check(re.fullmatch(r"10\.20?", shown), f"the min field shows {shown!r} after typing 10.2")
        stored = stored_setting(j, "vlm.settings")
        j.check(re.search(r'\\?"min\\?"\s*:\s*(10\.2|1020)\b', stored or ""),
                f"10.2 is not the stored minimum: {stored!r}")
    with j.step("a reading below the band says so in words, not only in colour"):
        j.press("push button", "Start")
        try:
            j.find("label", re.compile(r"below tolerance"), timeout=15)
        except JourneyFailure as error:
            j.check(False, str(error))
