#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The right-click menu in a real window on X: under Xvfb the menu host opens
the editor with stand-in settings; xdotool right-clicks the background, the
screenshot must show the menu as the offscreen picture has it, a click on
"Sustain pedal" switches the pedal, Escape closes the menu, and "Load Scala
tuning..." runs a stand-in zenity (on PATH) whose path, with spaces and
shell metacharacters, reaches the settings as it is."""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xsession import LineHost, fail, start_xvfb, stop_xvfb, xdotool  # noqa: E402

HOST, OUT = sys.argv[1], sys.argv[2]
os.makedirs(OUT, exist_ok=True)
CHOSEN = "/tmp/my tunings/$(reboot); `id` 'just' & major.scl"
# The menu opens at the click; items are 18 rows high below a 2-row edge.
X, Y = 60, 40


def item(i):
    return X + 40, Y + 2 + 18 * i + 9


def main():
    tools = tempfile.mkdtemp(prefix="tw-menu-")
    with open(os.path.join(tools, "zenity"), "w") as f:
        f.write("#!/bin/sh\nprintf '%s\\n' \"$TW_CHOSEN\"\n")
    os.chmod(os.path.join(tools, "zenity"), 0o755)
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, TW_CHOSEN=CHOSEN,
               PATH=tools + os.pathsep + os.environ.get("PATH", ""))
    host = None
    try:
        host = LineHost([HOST], env)
        print(host.read_until("READY", timeout=60))

        xdotool(env, "mousemove", X, Y)
        xdotool(env, "click", 3)
        host.send("menu")
        menu = host.read_until("MENU")
        if menu != "MENU Sustain pedal|Tuning: 12-tone equal|Load Scala tuning...":
            fail("right click: " + menu)
        host.send("check " + OUT)
        result = host.read_until(("MATCH", "DIFF"))
        if result != "MATCH":
            fail("window and offscreen picture of the open menu differ: " + result)
        print("open menu shown in the window: %s/editor-menu-window.png" % OUT)

        xdotool(env, "mousemove", *item(0))
        xdotool(env, "click", 1)
        print(host.read_until("PEDAL"))
        host.send("menu")
        if host.read_until("MENU") != "MENU -":
            fail("the menu stayed open after the choice")

        xdotool(env, "mousemove", X, Y)
        xdotool(env, "click", 3)
        xdotool(env, "key", "Escape")
        host.send("menu")
        if host.read_until("MENU") != "MENU -":
            fail("Escape did not close the menu")

        xdotool(env, "mousemove", X, Y)
        xdotool(env, "click", 3)
        xdotool(env, "mousemove", *item(2))
        xdotool(env, "click", 1)
        loaded = host.read_until("LOADED")
        if loaded != "LOADED " + CHOSEN:
            fail("chooser path: " + loaded)
        print(loaded)

        host.send("quit")
        host.read_until("BYE")
        if host.proc.wait(timeout=20) != 0:
            fail("host exit code %d" % host.proc.returncode)
        print("menu window test passed")
    finally:
        if host and host.proc.poll() is None:
            host.proc.kill()
        stop_xvfb(xvfb)
        shutil.rmtree(tools, ignore_errors=True)


main()
