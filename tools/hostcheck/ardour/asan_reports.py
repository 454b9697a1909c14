#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Sorts AddressSanitizer reports into ours and the host's.

usage: asan_reports.py ROOT [LOG...]
Each LOG is a file the sanitizer wrote (log_path=...). A report runs from its
"ERROR: AddressSanitizer" line to its "SUMMARY:" line; it is ours when any of
its stacks (the faulting access, where the memory was allocated or freed)
holds a frame of the plug-in's library (tanglewire*.so) or of the project's
sources under ROOT. Prints one line per report and a summary; exit 1 when a
report is ours, 0 otherwise (also when there is none).
"""
import collections
import os
import re
import sys

FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ (?:in (?P<fn>.+?) )?(?P<where>\(?\S+\)?)\s*$")


def ours_pattern(root):
    src = re.escape(os.path.abspath(root)) + r"/(plugin|engine|platform|editor|formats|scalepeer)/"
    return re.compile(r"tanglewire[^/ ]*\.so|" + src)


def reports(text):
    """Yields (kind, lines) for each report in a sanitizer log."""
    current = None
    for line in text.splitlines():
        if "ERROR: AddressSanitizer:" in line:
            if current:
                yield current
            kind = line.split("ERROR: AddressSanitizer:", 1)[1].strip()
            kind = re.sub(r" on (unknown )?(address )?0x[0-9a-f]+.*", "", kind)
            current = (kind, [])
        elif current is not None:
            current[1].append(line)
            if line.startswith("SUMMARY: AddressSanitizer"):
                yield current
                current = None
    if current:
        yield current


def describe(frame_line):
    m = FRAME.match(frame_line)
    if not m:
        return frame_line.strip()
    return "%s %s" % (m.group("fn") or "?", m.group("where"))


def first_host_frame(lines):
    """The first frame that is not the sanitizer's own interceptor."""
    for line in lines:
        if FRAME.match(line) and "libsanitizer" not in line and "libasan" not in line:
            return describe(line)
    return "no frame"


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    ours_re = ours_pattern(argv[1])
    ours, host = [], collections.Counter()
    for path in argv[2:]:
        if not os.path.isfile(path):
            continue
        with open(path, errors="replace") as f:
            text = f.read()
        for kind, lines in reports(text):
            frames = [l for l in lines if FRAME.match(l)]
            mine = [l for l in frames if ours_re.search(l)]
            name = os.path.basename(path)
            if mine:
                ours.append((name, kind, describe(mine[0])))
                print("OURS: %s: %s, first frame of ours: %s" % (name, kind, describe(mine[0])))
            else:
                where = first_host_frame(lines)
                host[(kind, where)] += 1
                print("HOST: %s: %s at %s" % (name, kind, where))
    total_host = sum(host.values())
    print("%d report(s) with a frame of ours, %d without (the host's own)" % (len(ours), total_host))
    for (kind, where), n in host.most_common():
        print("  host: %dx %s at %s" % (n, kind, where))
    return 1 if ours else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
