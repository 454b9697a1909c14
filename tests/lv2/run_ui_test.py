#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The LV2 UI in a real X11 window: under Xvfb a minimal LV2 host opens the
editor through the UI's descriptor; xdotool drags the Volume knob; the drag
must reach the plug-in as port writes (and the plug-in must store the
value); a value the host sets must reach the UI (the next drag starts from
it); the UI closes and opens again, and leaves no window behind."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import LineHost, fail, start_xvfb, stop_xvfb, xdotool  # noqa: E402

HOST, BUNDLE_DIR = sys.argv[1], sys.argv[2]
VOLUME = 35
KNOB = (10 + 35, 130 + 49)  # Main group at 10, 130; the Volume knob's centre


class Host(LineHost):
    def __init__(self, env):
        super().__init__([HOST, BUNDLE_DIR], env)


def drag(env, host, dy_per_step):
    """Drags the Volume knob five steps; returns the values written."""
    start = len(host.lines)
    x, y = KNOB
    xdotool(env, "mousemove", x, y)
    xdotool(env, "mousedown", 1)
    for step in range(1, 6):
        xdotool(env, "mousemove", x, y + dy_per_step * step)
    xdotool(env, "mouseup", 1)
    host.drain()
    return [float(l.split()[2]) for l in host.lines[start:] if l.startswith("WRITE %d " % VOLUME)]


def plugin_value(host):
    host.send("plugin %d" % VOLUME)
    return float(host.read_until("PLUGIN %d " % VOLUME).split()[2])


def main():
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    host = None
    try:
        host = Host(env)
        ready = host.read_until("READY")
        print(ready)
        if "widget 851 x 311 children 1" not in ready or "RESIZE 851 x 311" not in host.lines:
            fail("the UI's window: %s" % host.lines)

        # Downwards 50 pixels: a quarter of the range less (linear knob mode).
        start = plugin_value(host)
        heard = drag(env, host, 10)
        expected = max(0.0, start - 0.25)
        if not heard or abs(heard[-1] - expected) > 0.006:
            fail("knob drag: wrote %s, expected to end near %.4f" % (heard, expected))
        if "GRAB %d" % VOLUME not in host.lines or "RELEASE %d" % VOLUME not in host.lines:
            fail("knob drag without touch gestures: %s" % host.lines)
        stored = plugin_value(host)
        if abs(stored - heard[-1]) > 1e-6:
            fail("the plug-in stores %.6f, the UI wrote %.6f" % (stored, heard[-1]))
        print("knob drag reached the plug-in: %.4f -> %.4f in %d writes" %
              (start, stored, len(heard)))

        # A value the host sets reaches the UI: the next drag (upwards)
        # starts from it.
        host.send("set %d 0.3" % VOLUME)
        host.read_until("SET %d" % VOLUME)
        heard = drag(env, host, -10)
        if not heard or abs(heard[-1] - 0.55) > 0.006:
            fail("after the host set 0.3, a drag up wrote %s (expected to end near 0.55)" % heard)
        print("host value reached the UI: the drag went 0.3 -> %.4f" % heard[-1])

        host.send("reopen")
        closed = host.read_until("CLOSED")
        again = host.read_until("READY")
        if closed != "CLOSED children 0" or "children 1" not in again:
            fail("reopen: %s, %s" % (closed, again))
        print("closed and opened again")
        host.send("quit")
        closed = host.read_until("CLOSED")
        host.read_until("BYE")
        if closed != "CLOSED children 0":
            fail("the UI left a window behind: " + closed)
        if host.proc.wait(timeout=20) != 0:
            fail("host exit code %d" % host.proc.returncode)
        print("LV2 UI test passed")
    finally:
        if host and host.proc.poll() is None:
            host.proc.kill()
        stop_xvfb(xvfb)


main()
