# SPDX-License-Identifier: MIT
"""Device settings: every drop-down shows the gauge's value on arrival; one change of each kind;
the clock set; a reset confirmed with the typed serial number; every card scrolls into view."""

import re

import pyatspi

from common import connect_demo, field_after_typing, open_page, reveal_or_partly
from harness import extents, has_state, poll, role_name, text_of, value_of, walk


def combo_text(combo):
    """What a drop-down shows: the text of its display field."""
    return next((text_of(child) for child in combo if role_name(child) == "text"), "")


def scroll_to_end(j):
    """Turns the wheel over the page until it stops moving."""
    frame = extents(j.window)
    x, y = frame.x + frame.width * 2 // 3, frame.y + frame.height // 2
    last = [None]

    def settled():
        for _ in range(5):
            j.screen.click(x, y, button=5)
        marker = [extents(a).y for a in j.laid_out(None, None)][-3:]
        done, last[0] = marker == last[0], marker
        return done
    poll(settled, 20, "the page to reach its end", interval=0.3)


def run(j):
    j.launch("--demo")
    connect_demo(j)
    open_page(j, "Device settings")

    with j.step("every drop-down shows the gauge's value on arrival"):
        combos = poll(lambda: j.laid_out("combo box", None), what="the drop-downs")
        j.wait_idle()
        blank = [c.name for c in j.laid_out("combo box", None) if not combo_text(c)]
        j.check(not blank, f"drop-downs shown blank: {blank}")
        j.expect(len(combos) >= 6, f"{len(combos)} drop-downs, six expected")

    with j.step("a check box"):
        box = j.find_all("check box")[0]
        was = has_state(box, pyatspi.STATE_CHECKED)
        j.click(box)
        poll(lambda: has_state(box, pyatspi.STATE_CHECKED) != was, what=f"{box.name} to change")

    with j.step("a drop-down"):
        combo = j.find_all("combo box")[0]
        before = combo_text(combo)
        j.click(combo)
        options = poll(lambda: [o for o in j.find_all("list item") if o.name and o.name != before],
                       what="the drop-down's options")
        choice = options[0].name
        j.click(options[0])
        poll(lambda: combo_text(combo) == choice, what=f"{combo.name} to show {choice}")

    with j.step("a slider"):
        slider = j.find_all("slider")[0]
        before = value_of(slider)
        j.click(slider)
        j.key("Right")
        poll(lambda: value_of(slider) != before, what=f"{slider.name} to move")


    with j.step("set the clock"):
        j.click(j.reveal("push button", "Set PC time"))
        j.find("label", re.compile(r"^Set to "), timeout=15)

    with j.step("reset with the typed serial number"):
        reveal_or_partly(j, "push button", "Show")
        reveal_or_partly(j, "push button", "Reset settings")
        dialog = j.find("dialog", "Reset device settings?")
        serial = re.search(r"serial number: (\w+)", " ".join(a.name for a in walk(dialog))).group(1)
        j.type(serial)
        j.press("push button", "Reset settings", within=dialog)
        j.reveal("label", "Settings have been reset.", timeout=15)

    with j.step("every card scrolls fully into view"):
        scroll_to_end(j)
        bottom = extents(j.window).y + extents(j.window).height
        lowest = max(extents(a).y + extents(a).height for a in j.laid_out(None, None))
        j.check(lowest <= bottom, f"the page ends {lowest - bottom} px below the window")

    open_page(j, "Measurement parameters")
    with j.step("a millimetre field (the measurement settings)"):
        shown = field_after_typing(j, "Base thickness", "1.5")
        j.check(re.fullmatch(r"1\.50?", shown), f"Base thickness shows {shown!r} after typing 1.5")
