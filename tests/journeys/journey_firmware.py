# SPDX-License-Identifier: MIT
"""Firmware: an update from the local server and one from a file chosen in the file dialog;
each ends on the result card, and the gauge comes back on protocol v2."""

import os
import random
import re

from common import answer_dialog, connect_demo, open_page
from harness import poll


def firmware_image(model, version, body_bytes=4096):
    """A .fwud image the virtual gauge accepts: its header names the model and version."""
    rng = random.Random(model + version)
    raw = f"VGFW {model} {version}\n".encode() + bytes(rng.randrange(256) for _ in range(body_bytes))
    hex_text = raw.hex().upper()
    return "".join(hex_text[i:i + 64] + "\r\n" for i in range(0, len(hex_text), 64)).encode()


def write_image(folder, model, version):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"{version}.fwud")
    with open(path, "wb") as out:
        out.write(firmware_image(model, version))
    return path


def updated_to(j, version):
    with j.step(f"the result card says updated to {version}"):
        j.find("heading", f"Firmware updated to {version}", timeout=60)
    with j.step("the device details show firmware and protocol v2"):
        j.press("push button", "Device details")
        j.find("label", re.compile(rf"^Firmware: .*\b{re.escape(version)}\b"))
        j.find("label", re.compile(r"^Protocol: .*\b2\b"))
        j.key("Escape")


def run(j):
    server_dir = os.path.join(j.home, "fwserver")
    write_image(os.path.join(server_dir, "VG-100"), "VG-100", "2.6.0")
    local = write_image(os.path.join(j.home, "Downloads"), "VG-100", "2.7.0")
    _, address = j.start_helper("velmora-fwserve", "--dir", server_dir, ready=r"^http://127\.0\.0\.1:\d+/$")

    j.launch("--demo", "--demo-faults", "--flash-ms 300", "--firmware-server", address)
    connect_demo(j)
    open_page(j, "Firmware update")

    with j.step("the server lists 2.6.0; install it"):
        j.press("push button", "Check")
        j.find("label", "2.6.0", timeout=15)
        j.press("push button", "Install 2.6.0")
        answer_dialog(j, "Update the firmware?", "Update")
    updated_to(j, "2.6.0")

    with j.step("choose a file through the file dialog"):
        j.press("push button", "Choose file…")
        dialog = j.find("dialog", None, timeout=15)
        j.choose_in_file_dialog(dialog, local)
        j.find(None, re.compile(r"2\.7\.0\.fwud"))
    with j.step("update from the file"):
        j.press("push button", "Update")
        answer_dialog(j, "Update the firmware?", "Update")
    updated_to(j, "2.7.0")
    poll(lambda: j.process.poll() is None, what="velmora still running")
