#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Puts the check's notes into a saved Ardour 7 session.

Ardour's Lua interface has no way to make a MIDI region from nothing, so this
writes the notes as a Standard MIDI File into the session's midifiles folder
and adds to the session file Ardour saved: one <Source> for that file, one
<Region> on it in the playlist of every MIDI track, and the session range
(the export range) from 0 to the end of the last note plus the tail.

usage: session_midi.py SESSION_DIR SESSION_NAME NOTES LEAD NOTE_SECONDS TAIL RATE
  NOTES         comma-separated note numbers, played one after another
  LEAD          seconds of silence before the first note
Prints "regions=R notes=N end_sample=E".
"""
import os
import struct
import sys
import xml.etree.ElementTree as ET

PPQN = 1920                 # Ardour's ticks per beat, also used as the file's division
SUPERCLOCK_RATE = 282240000  # Ardour 7's audio time unit, per second


def var_len(n):
    out = bytearray([n & 0x7F])
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def smf_bytes(events):
    """events: (tick, status, data1, data2), written as one format-0 track."""
    body = bytearray()
    now = 0
    for tick, status, d1, d2 in sorted(events, key=lambda e: (e[0], e[1] & 0xF0 == 0x90)):
        body += var_len(tick - now) + bytes([status, d1, d2])
        now = tick
    body += b"\x00\xff\x2f\x00"
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQN) +
            b"MTrk" + struct.pack(">I", len(body)) + bytes(body))


def main(argv):
    if len(argv) != 8:
        sys.exit(__doc__)
    sdir, sname, notes_text = argv[1], argv[2], argv[3]
    lead, note_s, tail = float(argv[4]), float(argv[5]), float(argv[6])
    rate = int(argv[7])
    notes = [int(n) for n in notes_text.split(",")]
    if any(not 0 <= n <= 127 for n in notes):
        sys.exit("a note outside 0..127 in " + notes_text)

    path = os.path.join(sdir, sname + ".ardour")
    tree = ET.parse(path)
    root = tree.getroot()
    tempo = root.find("./TempoMap/Tempos/Tempo")
    bpm = float(tempo.get("npm")) if tempo is not None and tempo.get("npm") else 120.0
    ticks_per_second = bpm / 60.0 * PPQN

    events = []
    for i, n in enumerate(notes):
        on = round((lead + i * note_s) * ticks_per_second)
        off = round((lead + (i + 0.9) * note_s) * ticks_per_second)
        events += [(on, 0x90, n, 100), (off, 0x80, n, 0)]
    length_ticks = round((lead + len(notes) * note_s) * ticks_per_second)

    folder = os.path.join(sdir, "interchange", os.path.basename(os.path.normpath(sdir)), "midifiles")
    if not os.path.isdir(folder):
        sys.exit("the session has no midifiles folder: " + folder)
    file_name = "hostcheck-notes.mid"
    with open(os.path.join(folder, file_name), "wb") as f:
        f.write(smf_bytes(events))

    next_id = [880000]

    def new_id():
        next_id[0] += 1
        return str(next_id[0])

    source_id = new_id()
    ET.SubElement(root.find("Sources"), "Source", {
        "name": file_name, "type": "midi", "flags": "", "id": source_id,
        "captured-for": "", "origin": "", "natural-position": "b0"})

    midi_playlists = {r.get("midi-playlist") for r in root.iter("Route")
                      if r.get("default-type") == "midi" and r.get("midi-playlist")}
    regions = 0
    for playlist in root.iter("Playlist"):
        if playlist.get("type") != "midi" or playlist.get("id") not in midi_playlists:
            continue
        regions += 1
        ET.SubElement(playlist, "Region", {
            "name": "hostcheck-notes.%d" % regions, "type": "midi", "id": new_id(),
            "start": "b0", "length": "b%d@b0" % length_ticks, "sync-position": "b0",
            "ancestral-start": "b0", "ancestral-length": "b0@b0",
            "stretch": "1", "shift": "1", "layering-index": "0",
            "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0",
            "automatic": "0", "whole-file": "0", "import": "0", "external": "0",
            "sync-marked": "0", "left-of-split": "0", "right-of-split": "0",
            "hidden": "0", "position-locked": "0", "valid-transients": "0",
            "tags": "", "contents": "0", "first-edit": "nothing", "channels": "1",
            "source-0": source_id, "master-source-0": source_id})
    if regions == 0:
        sys.exit("the session has no MIDI track")

    end_sample = round((lead + len(notes) * note_s + tail) * rate)
    locations = root.find("Locations")
    for loc in list(locations):
        if "IsSessionRange" in (loc.get("flags") or ""):
            locations.remove(loc)
    ET.SubElement(locations, "Location", {
        "id": new_id(), "name": "session", "start": "a0",
        "end": "a%d" % (end_sample * SUPERCLOCK_RATE // rate),
        "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"})
    tree.write(path, encoding="UTF-8", xml_declaration=True)
    print("regions=%d notes=%d end_sample=%d" % (regions, len(notes), end_sample))


if __name__ == "__main__":
    main(sys.argv)
