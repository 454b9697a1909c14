# SPDX-License-Identifier: GPL-3.0-or-later
"""Pieces the real-window tests share: an Xvfb of their own, a test host
that speaks in lines over a pipe, and xdotool."""
import os
import select
import subprocess
import sys
import time


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def start_xvfb():
    """Starts Xvfb on a free display; returns the process and the display."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(write,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    deadline = time.time() + 20
    while time.time() < deadline and not number.endswith(b"\n"):
        if select.select([read], [], [], 0.5)[0]:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
    os.close(read)
    if not number.strip():
        xvfb.kill()
        fail("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def stop_xvfb(xvfb):
    xvfb.terminate()
    try:
        xvfb.wait(timeout=10)
    except subprocess.TimeoutExpired:
        xvfb.kill()


class LineHost:
    """A test host as a child process; its output is read unbuffered from
    the pipe and split into lines here."""

    def __init__(self, argv, env):
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        self.lines, self.unread, self.pending = [], [], b""

    def pump(self, timeout):
        """Reads what came within the timeout; False once the pipe closed."""
        if not select.select([self.proc.stdout.fileno()], [], [], timeout)[0]:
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
        """The first unread line starting with one of the prefixes."""
        if isinstance(prefixes, str):
            prefixes = (prefixes,)
        deadline = time.time() + timeout
        while time.time() < deadline:
            while self.unread:
                line = self.unread.pop(0)
                if line.startswith(prefixes):
                    return line
            if not self.pump(0.2):
                break
        fail("no %s from the host; heard: %s" % (prefixes, self.lines[-10:]))

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()

    def settle(self, done, timeout=15):
        """Reads until done() holds (or the timeout), then a little more."""
        deadline = time.time() + timeout
        while time.time() < deadline and not done():
            if not self.pump(0.05):
                break
        self.drain(0.3)

    def drain(self, seconds=0.5):
        """Reads for a while and forgets what is unread."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            if not self.pump(0.05):
                break
        self.unread.clear()


def xdotool(env, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True)
    time.sleep(0.08)
