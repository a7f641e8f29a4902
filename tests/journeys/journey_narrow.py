# SPDX-License-Identifier: MIT
"""A narrow window (390 px): the compact layout's bottom tabs and back actions through recording
live readings and opening a stored file."""

import os
import re

from common import connect_demo, open_page, save_through_dialog, workbook_rows
from harness import poll
from storage_steps import expand_project, open_file

READINGS = re.compile(r"^Readings: (\d+)$")


def back_to(j, role, name):
    with j.step(f"Back shows {name}"):
        j.press("push button", "Back")
        j.find(role, name)


def run(j):
    j.launch("--demo")
    j.resize(390, 720)
    connect_demo(j)

    with j.step("the page list leads to Live"):
        j.press("list item", "Live")
        j.press("push button", "Start")
        poll(lambda: int(READINGS.match(j.find("label", READINGS).name).group(1)) >= 3, 15, "three readings")
    with j.step("record and save in the compact layout"):
        j.press("push button", "Record to XLSX")
        poll(lambda: j.find_all("push button", re.compile(r"^Stop and save \([1-9]")), 15, "a recorded reading")
        j.press("push button", "Stop")
        path = os.path.join(j.home, "saved", "narrow.xlsx")
        save_through_dialog(j, path)
        poll(lambda: os.path.exists(path) and len(workbook_rows(path)) > 1, 15, "the saved workbook")
    back_to(j, "list item", "Measurement parameters")

    open_page(j, "Storage")
    with j.step("expand Boiler 3"):
        expand_project(j, "Boiler 3")
    with j.step("open a points file"):
        name = open_file(j, "Boiler 3", "Points", index=1)
        j.find("heading", re.compile(re.escape(name)))
    back_to(j, "table row", name)
    back_to(j, "list item", "Boiler 3")
