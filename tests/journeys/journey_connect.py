# SPDX-License-Identifier: MIT
"""Connect the demo gauge from the connection menu, disconnect, and lose it to a pulled cable."""

from common import choose_demo, connect_demo, disconnect


def run(j):
    with j.step("start with the demo gauge offered"):
        j.launch("--demo")
        j.find("label", "Not connected")

    connect_demo(j)
    with j.step("the header shows the gauge and its details badge"):
        j.find("label", "Connected over USB")
        j.find("push button", "Device details")

    disconnect(j)

    with j.step("restart with a cable that is pulled after a few requests"):
        j.close_app()
        j.launch("--demo", "--demo-faults", "--drop-after 12")
    choose_demo(j)
    with j.step("the pulled cable shows the lost-connection banner"):
        banner = j.find("alert", "Connection to the device was lost", timeout=30)
        j.find("push button", "Connect")
    with j.step("the banner closes with its close button"):
        j.press("push button", "Close", within=banner)
        j.gone("alert", "Connection to the device was lost")
