#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The musician's settings in a saved Ardour 7 session, through the chunk.

  musician_chunk.py inject SESSION_FILE BANK.fxb
      replaces the saved parameters of every VST instance (<lxvst>) by the
      bank chunk of the .fxb (an opaque-chunk bank the render tool saved with
      the settings on), as Ardour saves a plug-in whose chunk flag is set
  musician_chunk.py verify SESSION_FILE TUNING_NAME PROGRAM VOLUME
      every instance's saved state is a chunk holding the 32 programs (the
      program's volume, parameter 35, at VOLUME: the chunk is the instance's
      own, taken after the change) and a settings block with its checksum
      right, the sustain pedal on, the program and the Scala tuning of that
      name

Prints one line; exit 0 when it holds, 1 when not.
"""
import base64
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

BANK = 5632


def fxb_chunk(path):
    data = open(path, "rb").read()
    if data[:4] != b"CcnK" or data[8:12] != b"FBCh":
        sys.exit("bad " + path + ": not a bank file with a chunk")
    size = struct.unpack(">i", data[156:160])[0]
    return data[160:160 + size]


def records(block):
    """The settings block's records by tag, or a reason it is bad."""
    if len(block) < 16 or block[:4] != b"TWMU":
        return "no settings block after the bank"
    version, payload = struct.unpack("<II", block[4:12])
    if version != 1 or payload != len(block) - 16:
        return "settings block of version %d, %d bytes" % (version, len(block))
    if zlib.crc32(block[:-4]) != struct.unpack("<I", block[-4:])[0]:
        return "settings block checksum wrong"
    out, p = {}, 12
    while p < 12 + payload:
        tag, n = block[p:p + 4].decode("latin-1"), struct.unpack("<I", block[p + 4:p + 8])[0]
        out[tag] = block[p + 8:p + 8 + n]
        p += 8 + n
    return out


def main():
    mode, session = sys.argv[1], sys.argv[2]
    tree = ET.parse(session)
    states = tree.getroot().findall(".//Processor[@type='lxvst']/lxvst")
    if not states:
        print("bad: no VST instance in " + session)
        return 1
    if mode == "inject":
        chunk = base64.b64encode(fxb_chunk(sys.argv[3])).decode()
        for s in states:
            for old in list(s):
                if old.tag in ("parameters", "chunk"):
                    s.remove(old)
            ET.SubElement(s, "chunk").text = chunk
        tree.write(session, encoding="UTF-8", xml_declaration=True)
        print("ok: chunk of %d bytes in %d instance(s)" % (len(base64.b64decode(chunk)), len(states)))
        return 0
    name, program, volume = sys.argv[3].encode(), int(sys.argv[4]), float(sys.argv[5])
    for s in states:
        node = s.find("chunk")
        if node is None or not (node.text or "").strip():
            print("bad: Ardour saved the instance's parameters, not its chunk")
            return 1
        chunk = base64.b64decode(node.text)
        r = records(chunk[BANK:]) if len(chunk) > BANK else "the chunk is the bank alone"
        held = struct.unpack("<f", chunk[program * 176 + 35 * 4:program * 176 + 36 * 4])[0]
        if abs(held - volume) > 1e-6:
            print("bad: the saved program's volume is %g, not the %g set before saving" % (held, volume))
            return 1
        if isinstance(r, str):
            print("bad: " + r)
            return 1
        got = (r.get("SUST"), struct.unpack("<i", r.get("PROG", b"\xff\xff\xff\xff"))[0],
               r.get("TKND"), r.get("TNAM"))
        if got != (b"\x01", program, b"\x01", name) or "TSCL" not in r:
            print("bad: settings saved as sustain=%r program=%r kind=%r name=%r" % got)
            return 1
    print("ok: %d instance(s) saved %d-byte chunks: sustain on, program %d (volume %g), Scala tuning '%s'"
          % (len(states), len(chunk), program, volume, name.decode()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
