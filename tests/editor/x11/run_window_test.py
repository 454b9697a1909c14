#!/usr/bin/env python3
"""The editor in a real window on X: under Xvfb a test host (the X11 one,
or the Windows one under wine's X11 driver) opens the editor as a child of
its own window; xdotool drags a knob, presses an arrow key and clicks a
selector segment; the host must hear the changes through its callback, and
a screenshot of the window must equal the editor's offscreen picture."""
import os
import select
import subprocess
import sys
import time

HOST, PLUGIN, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(OUT, exist_ok=True)


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(write,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    deadline = time.time() + 20
    while time.time() < deadline and not number.endswith(b"\n"):
        ready, _, _ = select.select([read], [], [], 0.5)
        if ready:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
    os.close(read)
    if not number.strip():
        xvfb.kill()
        fail("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


class Host:
    """The test host as a child process; its output is read unbuffered from
    the pipe and split into lines here."""

    def __init__(self, env):
        self.proc = subprocess.Popen([HOST, PLUGIN], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     env=env)
        self.lines = []
        self.pending = b""
        self.unread = []

    def _pump(self, timeout):
        ready, _, _ = select.select([self.proc.stdout.fileno()], [], [], timeout)
        if not ready:
            return True
        chunk = os.read(self.proc.stdout.fileno(), 4096)
        if not chunk:
            return False
        self.pending += chunk
        while b"\n" in self.pending:
            line, self.pending = self.pending.split(b"\n", 1)
            text = line.decode(errors="replace").strip()
            self.lines.append(text)
            self.unread.append(text)
        return True

    def read_until(self, prefixes, timeout=20):
        if isinstance(prefixes, str):
            prefixes = (prefixes,)
        deadline = time.time() + timeout
        while time.time() < deadline:
            while self.unread:
                line = self.unread.pop(0)
                if line.startswith(prefixes):
                    return line
            if not self._pump(0.2):
                break
        fail("no %s from the host; heard: %s" % (prefixes, self.lines[-10:]))

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()

    def value(self, index):
        self.send("value %d" % index)
        return float(self.read_until("VALUE %d " % index).split()[2])

    def settle(self, done, timeout=15):
        """Reads until done() holds (or the timeout), then a little more."""
        deadline = time.time() + timeout
        while time.time() < deadline and not done():
            if not self._pump(0.05):
                break
        self.drain(0.3)

    def drain(self, seconds=0.5):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if not self._pump(0.05):
                return
        self.unread.clear()


def xdotool(env, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True)
    time.sleep(0.08)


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
        xvfb.terminate()
        try:
            xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            xvfb.kill()


main()
