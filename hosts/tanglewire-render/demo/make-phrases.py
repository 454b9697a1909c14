#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the two MIDI phrases the project ships:

  hosts/tanglewire-render/demo/phrase.mid  the demo phrase (format 1, 2 tracks)
  tests/golden/phrase.mid                  the golden-render phrase (format 0)

Both are checked in; run this only to change them (and then update the
golden hashes with tools/update-golden.sh).
"""
import os
import struct

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))


def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def track(events, running_status=False):
    """events: (tick, bytes) in any order; written sorted, stable."""
    data = bytearray()
    now = 0
    last_status = None
    for tick, msg in sorted(events, key=lambda e: e[0]):
        data += varlen(tick - now)
        now = tick
        status = msg[0]
        if running_status and status < 0xF0 and status == last_status:
            data += bytes(msg[1:])
        else:
            data += bytes(msg)
        last_status = status if status < 0xF0 else None
    data += varlen(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def smf(fmt, division, tracks):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division) + b"".join(tracks)


def tempo(tick, bpm):
    us = round(60_000_000 / bpm)
    return (tick, bytes([0xFF, 0x51, 3, us >> 16, (us >> 8) & 0xFF, us & 0xFF]))


def note(events, tick, length, key, vel, ch=0, off_as_zero=False):
    events.append((tick, bytes([0x90 | ch, key, vel])))
    if off_as_zero:
        events.append((tick + length, bytes([0x90 | ch, key, 0])))
    else:
        events.append((tick + length, bytes([0x80 | ch, key, 64])))


def demo():
    q = 480
    meta = [tempo(0, 112), tempo(16 * q, 96),
            (0, b"\xff\x03\x0bdemo phrase")]
    ev = []
    chords = [(57, 60, 64, 69), (53, 57, 60, 65), (48, 55, 60, 64), (55, 59, 62, 67)]
    t = 0
    for bar, chord in enumerate(chords):
        for i, key in enumerate(chord):  # rising arpeggio, then the chord held
            note(ev, t + i * q // 2, q // 2 + q, key, 70 + 12 * i)
        note(ev, t + 2 * q, 2 * q, chord[0] - 12, 96)
        for key in chord[1:]:
            note(ev, t + 2 * q, 2 * q - 20, key + 12, 64)
        t += 4 * q
    # a last note bent up a whole tone and back, with the mod wheel opening
    note(ev, t, 4 * q, 69, 110)
    for i in range(0, 17):
        bend = 8192 + (8191 * i) // 16
        ev.append((t + q + i * 30, bytes([0xE0, bend & 0x7F, bend >> 7])))
        ev.append((t + q + i * 30, bytes([0xB0, 1, min(127, i * 8)])))
    ev.append((t + 3 * q, bytes([0xE0, 0, 64])))
    return smf(1, q, [track(meta), track(ev, running_status=True)])


def golden():
    q = 96
    ev = [tempo(0, 120), tempo(4 * q, 150)]
    for i, key in enumerate((48, 52, 55, 59, 62, 64, 67, 71, 74, 76)):  # ten notes: steals
        note(ev, i * 7, 3 * q, key, 40 + 8 * i, off_as_zero=(i % 2 == 0))
    note(ev, 3 * q, q, 60, 127, ch=9)  # channel 10 plays like channel 1
    note(ev, 4 * q, 2 * q, 45, 100)
    ev.append((4 * q + 10, bytes([0xE0, 0, 127 >> 1])))
    ev.append((4 * q + 30, bytes([0xE0, 127, 127])))
    ev.append((5 * q, bytes([0xE0, 0, 64])))
    for i, cc in enumerate((1, 105, 106, 107)):
        ev.append((5 * q + 8 * i, bytes([0xB0, cc, 20 + 30 * i])))
    ev.append((6 * q, bytes([0xC0, 5])))  # program change: ignored by the synth
    note(ev, 6 * q, q, 64, 90)
    note(ev, 6 * q + 1, q, 67, 90)
    ev.append((7 * q, bytes([0xB0, 126, 0])))  # cuts every voice
    note(ev, 7 * q + 4, q // 2, 72, 80)
    return smf(0, q, [track(ev, running_status=True)])


def write(rel, data):
    path = os.path.join(ROOT, rel)
    with open(path, "wb") as f:
        f.write(data)
    print(f"wrote {rel} ({len(data)} bytes)")


if __name__ == "__main__":
    write("hosts/tanglewire-render/demo/phrase.mid", demo())
    write("tests/golden/phrase.mid", golden())
