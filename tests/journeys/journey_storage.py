# SPDX-License-Identifier: MIT
"""Storage: expand every project at once, open a points file, an A-scan (two peaks marked by
clicking them) and a B-scan, zoom and reset, export XLSX, CSV and PNG through the dialogs, make a
PDF report of the points file from the keyboard, open a folder, save a project to it (asked before
replacing) and delete a file there."""

import os
import re

from common import answer_dialog, connect_demo, open_page, workbook_rows
from harness import JourneyFailure, poll
from storage_steps import (PNG_SIGNATURE, expand_project, export_open_file, files_under, mark_two_peaks, open_file,
                           open_folder_button, pdf_text, report_open_file, save_project, settled_files)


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
    report = report_open_file(j, "points report.pdf", "Olena Koval", "999")
    with j.step("the report names the inspector and fails the file: every reading lies below 999 mm"):
        text = pdf_text(report)
        j.expect("Olena Koval" in text, "the inspector's name is not in the report")
        j.expect(re.search(r"\bFAIL\b", text), "the report does not say FAIL")

    with j.step("open an A-scan and mark two peaks by clicking them"):
        open_file(j, "Boiler 3", "A-scan")
        distance = mark_two_peaks(j)
        j.expect(float(distance) > 0, f"the distance between the peaks reads {distance}")
    export_open_file(j, "PNG", "ascan.png", lambda path: open(path, "rb").read(8) == PNG_SIGNATURE)

    with j.step("open a B-scan; zoom in and reset"):
        open_file(j, "Boiler 3", "B-scan")
        j.click(j.reveal("push button", "Zoom in"))
        reset = j.find("push button", re.compile("^(Reset|Whole)"))
        j.click(reset)
        j.gone("push button", re.compile("^(Reset|Whole)"))

    folder = os.path.join(j.home, "pc")
    os.makedirs(folder)
    with j.step("open a folder as a storage source"):
        j.click(open_folder_button(j))
        j.choose_in_file_dialog(j.find("dialog", None), folder)
        j.reveal("list item", "pc")

    with j.step("save a project to the folder"):
        save_project(j, "Hull 2024")
        copied = settled_files(j, folder)
    with j.step("saving it again asks before replacing, or keeps the first copy"):
        stamps = {path: os.stat(path).st_mtime_ns for path in copied}
        save_project(j, "Hull 2024")
        try:
            asked = j.find("dialog", None, timeout=5)
            j.press("push button", "Cancel", within=asked)
        except JourneyFailure:
            asked = None
        j.wait_idle()
        settled_files(j, folder)
        replaced = [p for p, t in stamps.items() if os.stat(p).st_mtime_ns != t]
        j.check(asked or not replaced, f"the second save replaced {len(replaced)} files without asking")

    with j.step("delete a file in the folder after its confirmation"):
        expand_project(j, "Hull 2024", within_source="pc")
        open_file(j, "Hull 2024", "Points", source="pc")
        victim = j.find_all("table row")[0].name
        j.click(j.find("push button", victim, within=j.find("table row", victim)))
        j.press("push button", re.compile(r"^Delete"))
        answer_dialog(j, re.compile(r"^Delete file"), "Delete")
        j.gone("table row", victim)
        j.expect(not any(p.endswith(victim) for p in files_under(folder)), f"{victim} is still on disk")
