# SPDX-License-Identifier: MIT
"""Storage steps: the tree, the file list, the export menu and the A-scan chart."""

import os
import re

from common import save_through_dialog
from harness import JourneyFailure, extents, poll

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def no_dialog_opened(j):
    """After a click meant for the tree: no dialog or menu popped up. One that did is closed so the
    journey goes on, and the check fails."""
    stray = [a.name or a.getRoleName() for a in j.find_all("dialog") + j.find_all("popup menu")]
    if stray:
        j.key("Escape")
        poll(lambda: not j.find_all("dialog"), what="the stray dialog to close")
    return j.check(not stray, f"the click also opened {stray}")


def tree_row(j, name, below=None):
    """The tree's row with that name, the first under the row named `below` when given."""
    top = extents(j.reveal("list item", below)).y if below else -1
    row = poll(lambda: next((r for r in j.laid_out("list item", name) if extents(r).y > top), None),
               what=f"the row {name}" + (f" under {below}" if below else ""))
    return j.scroll_into_view(row)


def open_folder_button(j):
    """The storage tree's Open folder (a save's status line offers Show folder)."""
    button = poll(lambda: next(iter(j.laid_out("push button", "Open folder")), None),
                  what="the storage tree's Open folder")
    return j.scroll_into_view(button)


def files_under(folder):
    """The files written whole under the folder (a write in progress is a hidden temporary file)."""
    return sorted(os.path.join(d, f) for d, _, names in os.walk(folder) for f in names if not f.startswith("."))


def settled_files(j, folder):
    """The folder's files once a copy into it has finished (two listings a moment apart agree)."""
    last = [None]

    def settled():
        now = files_under(folder)
        done, last[0] = bool(now) and now == last[0], now
        return now if done else None
    return poll(settled, 20, "the copy into the folder to finish", interval=0.5)


def save_project(j, project):
    """The project's Actions menu → Save project to PC, which copies it into the open folder."""
    row = tree_row(j, project)
    j.click(j.find("push button", "Actions", within=row))
    j.press("push button", "Save project to PC")


def current_project(j):
    """The project row that carries the gauge's current-project marker."""
    marker = j.find("label", "Current project on the device")
    return marker.parent.name


def expand_project(j, name, within_source=None):
    """Clicks the project's arrow the moment its row shows: the sections appear and nothing else
    happens (no dialog, no other project made current). After a stray action the arrow is
    clicked again so the journey goes on."""
    current = current_project(j)
    row = lambda: tree_row(j, name, within_source)
    j.click(j.find("push button", "Expand", within=row()))
    expanded = lambda: j.find_all("push button", "Collapse", within=row())
    try:
        poll(expanded, 3, f"{name} to expand")
    except JourneyFailure as error:
        j.check(False, str(error))
    no_dialog_opened(j)
    j.check(current_project(j) == current, f"the click on {name}'s arrow made {current_project(j)} current")
    if not expanded():
        j.click(j.find("push button", "Expand", within=row()))
        poll(expanded, what=f"{name} to expand")


def section_row(j, project, section, source=None):
    """The project's section row: the first with that name below the project's row."""
    top = extents(tree_row(j, project, source)).y
    row = poll(lambda: next((r for r in j.laid_out("list item", section) if extents(r).y > top), None),
               what=f"{project}'s {section} section")
    return j.scroll_into_view(row)


def open_file(j, project, section, index=0, source=None):
    """Selects the section and opens its index-th file with a click on its row; answers its name."""
    j.click(section_row(j, project, section, source))
    rows = poll(lambda: j.find_all("table row"), what=f"the files of {project}'s {section}")
    row = rows[index]
    j.click(row, at=(0.6, 0.5))
    poll(lambda: j.find_all("push button", "Export"), what=f"{row.name} to open")
    return row.name


def export_open_file(j, kind, file_name, looks_right):
    """Export → KIND through the save dialog; the file must exist and pass `looks_right`."""
    with j.step(f"export the open file as {kind}"):
        j.click(j.reveal("push button", "Export"))
        j.press("push button", re.compile(rf"^{kind} —"))  # menu items (Qt 6.4 reports them as buttons)
        path = os.path.join(j.home, "exports", file_name)
        save_through_dialog(j, path)
        poll(lambda: os.path.exists(path) and looks_right(path), 15, f"{file_name} written")


def is_signal_green(rgb):
    r, g, b = rgb[2], rgb[1], rgb[0]  # the screen's pixels are BGRX
    return g > r + 40 and g > b + 30


def signal_peaks(j, chart):
    """The tips of the drawn signal's two highest peaks, read from the screen as a person sees
    them: columns where the signal's colour runs down from a top, the highest tops first."""
    ext = extents(chart)
    pixels = j.screen.pixels(ext.x, ext.y, ext.width, ext.height)
    tops = {}
    for x in range(ext.width):
        run, top = 0, None
        for y in range(ext.height):
            if is_signal_green(pixels[(y * ext.width + x) * 4:(y * ext.width + x) * 4 + 4]):
                run += 1
                if run == 1:
                    top = y
                if run >= 30:  # a peak's line, not the marker or a legend
                    tops[x] = top
                    break
            else:
                run = 0
    peaks = []
    for x in sorted(tops, key=tops.get):
        if all(abs(x - other) > 8 for other, _ in peaks):
            peaks.append((x, tops[x]))
        if len(peaks) == 2:
            break
    return [(ext.x + x, ext.y + y + 3) for x, y in sorted(peaks)]


def mark_two_peaks(j):
    """Clicks the two highest peaks of the open A-scan; answers the distance the page shows."""
    chart = j.find("chart", "Chart")
    j.screen.move(0, 0)
    peaks = poll(lambda: len(p := signal_peaks(j, chart)) == 2 and p, what="two peaks drawn on the A-scan")
    for x, y in peaks:
        j.screen.click(x, y)
    distance = j.reveal("label", re.compile(r"^Distance: "))
    return re.search(r"\d+(\.\d+)?", distance.name).group(0)


def pdf_text(path):
    """The PDF's text as pdftotext reads it."""
    import subprocess
    return subprocess.run(["pdftotext", "-layout", path, "-"], check=True, capture_output=True, text=True).stdout


def report_open_file(j, file_name, inspector, minimum):
    """Export → PDF report…; the inspector and the minimum are typed from the keyboard (Tab from
    the title, which has the focus), Enter creates, and the save dialog names the file."""
    with j.step("make a PDF report of the open file with the keyboard"):
        j.click(j.reveal("push button", "Export"))
        j.press("push button", re.compile(r"^PDF —"))
        dialog = j.find("dialog", "PDF inspection report")
        j.check(j.focused().name == "Title", f"the dialog opens with the focus on {j.focused().name!r}")
        j.key("Tab", times=2)  # the object, then the inspector
        j.check(j.focused().name == "Inspector", f"Tab reached {j.focused().name!r}, not the inspector")
        j.key("ctrl+a")
        j.type(inspector)
        j.key("Tab", times=3)  # organisation, nominal thickness, minimum
        j.check(j.focused().name.startswith("Minimum"), f"Tab reached {j.focused().name!r}, not the minimum")
        j.key("ctrl+a")
        j.type(minimum)
        j.key("Return")
        path = os.path.join(j.home, "reports", file_name)
        save_through_dialog(j, path)
        j.gone("dialog", "PDF inspection report")
        poll(lambda: os.path.exists(path), 30, f"{file_name} written")
        j.wait_text(re.compile(r"^Report saved: "))
        return path
