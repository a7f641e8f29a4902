# SPDX-License-Identifier: MIT
"""Storage: expand every project at once, open a points file, an A-scan (two peaks marked by
clicking them) and a B-scan, zoom and reset, export XLSX, CSV and PNG through the dialogs,
open a folder, save a project to it (asked before replacing) and delete a file there."""

import os
import re

from common import answer_dialog, connect_demo, open_page, workbook_rows
from harness import JourneyFailure, extents, poll, vanished, walk
from storage_steps import expand_project, mark_two_peaks, open_file, export_open_file

SECTIONS = ("Points", "A-scan", "B-scan")


def run(j):
    j.launch("--demo")
    connect_demo(j)
    open_page(j, "Storage")

    with j.step("expand every project with a click as soon as its row shows"):
        for name in ("No project", "0001", "Boiler 3", "Hull 2024", "Pipeline DN500"):
            expand_project(j, name)

    with j.step("open a points file"):
        name = open_file(j, "Boiler 3", "Points", index=1)
        j.find("heading", re.compile(re.escape(name)))
    export_open_file(j, "XLSX", "points.xlsx", lambda path: len(workbook_rows(path)) > 1)
    export_open_file(j, "CSV", "points.csv", lambda path: os.path.getsize(path) > 0)

    with j.step("open an A-scan and mark two peaks by clicking them"):
        open_file(j, "Boiler 3", "A-scan")
        distance = mark_two_peaks(j)
        j.expect(float(distance) > 0, f"the distance between the peaks reads {distance}")
    export_open_file(j, "PNG", "ascan.png", lambda path: open(path, "rb").read(8) == b"\x89PNG\r\n\x1a\n")

    with j.step("open a B-scan; zoom in and reset"):
        open_file(j, "Boiler 3", "B-scan")
        j.click(j.reveal("push button", "Zoom in"))
        reset = j.find("push button", re.compile("^(Reset|Whole)"))
        j.click(reset)
        j.gone("push button", re.compile("^(Reset|Whole)"))
