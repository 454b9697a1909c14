#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks an exported 32-bit float WAV against the notes that were played.

usage: wav_check.py FILE.wav RATE CHANNELS MIN_PEAK LEAD NOTE_SECONDS NOTE_COUNT [MAX_PEAK]
Every sample must be finite and not subnormal; the peak of each note's first
half must reach MIN_PEAK; the lead-in before the first note must stay below
it (sound there is not from the notes); the peak of the whole file must not
pass MAX_PEAK (an output that blows up but stays finite; 0 or none: no
limit). Prints one line:
"ok peak=... notes=p1,p2,... lead=..." or "bad <reason>", exit 0 or 1.
"""
import math
import struct
import sys
from array import array


def read_float_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file")
    fmt, frames, pos = None, None, 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, rate, bits)
        elif cid == b"data":
            frames = body
        pos += 8 + size + (size & 1)
    if fmt is None or frames is None:
        raise ValueError("no fmt or data chunk")
    if fmt[0] != 3 or fmt[3] != 32:
        raise ValueError("not 32-bit float")
    samples = array("f")
    samples.frombytes(frames[:len(frames) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    return fmt[1], fmt[2], samples


def peak(samples, channels, start, end):
    part = samples[start * channels:end * channels]
    return max((abs(s) for s in part), default=0.0)


def main(argv):
    path, rate, channels = argv[1], int(argv[2]), int(argv[3])
    min_peak, lead, note_s, count = float(argv[4]), float(argv[5]), float(argv[6]), int(argv[7])
    max_peak = float(argv[8]) if len(argv) > 8 else 0.0
    try:
        got_channels, got_rate, s = read_float_wav(path)
    except (OSError, ValueError, struct.error) as e:
        print("bad %s: %s" % (path, e))
        return 1
    if got_channels != channels or got_rate != rate:
        print("bad %d channels at %d Hz, expected %d at %d" % (got_channels, got_rate, channels, rate))
        return 1
    for i, v in enumerate(s):
        if not math.isfinite(v):
            print("bad sample %d is %r" % (i // channels, v))
            return 1
        if v != 0.0 and abs(v) < 1.17549435e-38:
            print("bad sample %d is subnormal (%g)" % (i // channels, v))
            return 1
    total = len(s) // channels
    need = round((lead + count * note_s) * rate)
    if total < need:
        print("bad only %d frames, the notes need %d" % (total, need))
        return 1
    lead_peak = peak(s, channels, 0, int(lead * rate) - rate // 100)
    peaks = [peak(s, channels, round((lead + i * note_s) * rate),
                  round((lead + (i + 0.5) * note_s) * rate)) for i in range(count)]
    whole = peak(s, channels, 0, total)
    summary = "peak=%.4f notes=%s lead=%.2g" % (whole, ",".join("%.4f" % p for p in peaks), lead_peak)
    if max_peak > 0 and whole > max_peak:
        print("bad peak %.4f above the limit %g: %s" % (whole, max_peak, summary))
        return 1
    if min_peak > 0 and lead_peak >= min_peak:
        print("bad sound before the first note: " + summary)
        return 1
    quiet = [str(i + 1) for i, p in enumerate(peaks) if p < min_peak]
    if quiet:
        print("bad note %s below %g: %s" % (",".join(quiet), min_peak, summary))
        return 1
    print("ok " + summary)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
