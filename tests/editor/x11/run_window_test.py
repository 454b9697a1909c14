#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The editor in a real window on X: under Xvfb a test host (the X11 one,
or the Windows one under wine's X11 driver) opens the editor as a child of
its own window; xdotool drags a knob, presses an arrow key and clicks a
selector segment; the host must hear the changes through its callback, and
a screenshot of the window must equal the editor's offscreen picture."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xsession import LineHost, fail, start_xvfb, stop_xvfb, xdotool  # noqa: E402

HOST, PLUGIN, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(OUT, exist_ok=True)


class Host(LineHost):
    def __init__(self, env):
        super().__init__([HOST, PLUGIN], env)

    def value(self, index):
        self.send("value %d" % index)
        return float(self.read_until("VALUE %d " % index).split()[2])


def automations(lines, index):
    return [float(l.split()[2]) for l in lines if l.startswith("AUTOMATE %d " % index)]


def main():
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    host = None
    try:
        host = Host(env)
        ready = host.read_until("READY", timeout=180)  # wine may make its prefix first
        print(ready)
        if "851 x 311" not in ready:
            fail("editor rectangle: " + ready)

        # Drag the "Volume" knob (Main group at 10, 130; knob centre 35, 49
        # inside it) 50 pixels towards the middle of its range: a quarter
        # of the range in linear mode.
        volume = 35
        start = host.value(volume)
        direction = 1 if start <= 0.5 else -1
        x, y = 10 + 35, 130 + 49
        xdotool(env, "mousemove", x, y)
        xdotool(env, "mousedown", 1)
        for step in range(1, 6):
            xdotool(env, "mousemove", x, y - direction * 10 * step)
        xdotool(env, "mouseup", 1)
        host.settle(lambda: "END %d" % volume in host.lines)
        heard = automations(host.lines, volume)
        expected = start + direction * 0.25
        if not heard or abs(heard[-1] - expected) > 0.006:
            fail("knob drag: heard %s, expected to end near %.4f" % (heard, expected))
        if "BEGIN %d" % volume not in host.lines or "END %d" % volume not in host.lines:
            fail("knob drag without begin/end edit: %s" % host.lines)
        if abs(host.value(volume) - heard[-1]) > 1e-6:
            fail("the effect did not store the knob's value")
        print("knob drag: %.4f -> %.4f in %d steps" % (start, heard[-1], len(heard)))

        # An arrow key steps the knob the drag gave the keyboard to.
        dragged = heard[-1]
        key, step = ("Up", 0.1) if dragged <= 0.85 else ("Down", -0.1)
        count = len(heard)
        xdotool(env, "key", key)
        host.settle(lambda: len(automations(host.lines, volume)) > count)
        heard = automations(host.lines, volume)
        if abs(heard[-1] - (dragged + step)) > 1e-5:
            fail("%s key: heard %s, expected %.4f" % (key, heard[-3:], dragged + step))
        print("%s key: %.4f -> %.4f" % (key, dragged, heard[-1]))

        # Click the other segment of "Quality" (Misc group at 500, 210;
        # selector 15, 39, 53, 65 inside it, two segments of 13 rows).
        quality = 37
        before = host.value(quality)
        row = 5 if before > 0.5 else 20
        xdotool(env, "mousemove", 500 + 34, 210 + 39 + row)
        xdotool(env, "click", 1)
        host.settle(lambda: automations(host.lines, quality))
        heard = automations(host.lines, quality)
        expected = row / 26.0
        if not heard or abs(heard[-1] - expected) > 1e-5:
            fail("selector click: heard %s, expected %.5f" % (heard, expected))
        print("selector click: %.4f -> %.4f" % (before, heard[-1]))

        # The window shows what the editor draws offscreen.
        host.send("check " + OUT)
        result = host.read_until(("MATCH", "DIFF"))
        for line in host.lines:
            if line.startswith("screenshot") or line.startswith("picture"):
                print(line)
        if result != "MATCH":
            fail("screenshot and offscreen picture differ: %s" % result)
        # A host window id that does not exist: refused, nothing crashes,
        # and the editor opens again in the real window.
        host.send("reopen")
        reopen = host.read_until("REOPEN")
        if reopen != "REOPEN bogus 0 real 1 children 1":
            fail("reopen: " + reopen)
        print(reopen)
        host.send("quit")
        bye = host.read_until("BYE")
        if "class" in bye and bye != "BYE child gone class gone":
            fail("after the DLL unloaded: " + bye)
        if host.proc.wait(timeout=20) != 0:
            fail("host exit code %d" % host.proc.returncode)
        print("window test passed")
    finally:
        if host and host.proc.poll() is None:
            host.proc.kill()
        stop_xvfb(xvfb)


main()
