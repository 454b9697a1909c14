#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""compare-properties.py MACHINE.so INSPECT.txt ROOT-TEXTS.txt

Reads the machine description straight from the library's GetInfo (the
records as the hosts lay them out on this platform) and checks that the
element properties gst-inspect-1.0 printed (INSPECT.txt) are its global
parameters: one property per parameter, named as Buzztrax names them
(spaces to '-', other characters than letters, digits and '-' dropped),
with the parameter's description, range and default. A parameter that
Buzztrax shows as an enumeration (from the machine's value texts) must list
exactly the texts our own host prints for it (ROOT-TEXTS.txt, lines
"NAME PARAM VALUE: "TEXT"" of tonalink-host's texts command).
Prints the property list it found; exits 1 on any difference.
"""
import ctypes
import re
import sys


class Parameter(ctypes.Structure):
    _fields_ = [("Type", ctypes.c_int), ("Name", ctypes.c_char_p),
                ("Description", ctypes.c_char_p), ("MinValue", ctypes.c_int),
                ("MaxValue", ctypes.c_int), ("NoValue", ctypes.c_int),
                ("Flags", ctypes.c_int), ("DefValue", ctypes.c_int)]


class Info(ctypes.Structure):
    _fields_ = [("Type", ctypes.c_int), ("Version", ctypes.c_int), ("Flags", ctypes.c_int),
                ("minTracks", ctypes.c_int), ("maxTracks", ctypes.c_int),
                ("numGlobalParameters", ctypes.c_int), ("numTrackParameters", ctypes.c_int),
                ("Parameters", ctypes.POINTER(ctypes.POINTER(Parameter))),
                ("numAttributes", ctypes.c_int), ("Attributes", ctypes.c_void_p),
                ("Name", ctypes.c_char_p), ("ShortName", ctypes.c_char_p),
                ("Author", ctypes.c_char_p), ("Commands", ctypes.c_char_p),
                ("pLI", ctypes.c_void_p)]


def property_name(name):
    return re.sub(r"[^A-Za-z0-9-]", "", name.replace(" ", "-"))


def parse_inspect(text):
    """Element properties: name -> {blurb, kind, range or enum values, default}."""
    props, current = {}, None
    body = text.split("Element Properties:", 1)[-1]
    for line in body.splitlines():
        m = re.match(r"  (\S+)\s+: (.*)$", line)
        if m:
            current = props.setdefault(m.group(1), {"blurb": m.group(2).strip(), "enum": []})
            continue
        if current is None:
            continue
        m = re.search(r"Range: (-?\d+) - (-?\d+) Default: (-?\d+)", line)
        if m:
            current["range"] = (int(m.group(1)), int(m.group(2)))
            current["default"] = int(m.group(3))
        m = re.search(r'Enum "[^"]*" Default: (-?\d+)', line)
        if m:
            current["default"] = int(m.group(1))
        m = re.match(r"\s+\((-?\d+)\): (.*?)\s+- ", line + " ")
        if m and "Enum" not in line:
            current["enum"].append((int(m.group(1)), m.group(2).strip()))
    return props


def main():
    lib_path, inspect_path, texts_path = sys.argv[1:4]
    lib = ctypes.CDLL(lib_path)
    lib.GetInfo.restype = ctypes.POINTER(Info)
    info = lib.GetInfo().contents
    with open(inspect_path) as f:
        props = parse_inspect(f.read())
    our_texts = {}
    with open(texts_path) as f:
        for line in f:
            m = re.match(r'\s*\S+ (\d+) (\d+): "(.*)"$', line.rstrip("\n"))
            if m:
                our_texts.setdefault(int(m.group(1)), []).append((int(m.group(2)), m.group(3)))
    faults = []
    print(f"{info.Name.decode()}: {info.numGlobalParameters} global parameters; "
          "Buzztrax shows:")
    for i in range(info.numGlobalParameters):
        p = info.Parameters[i].contents
        name = property_name(p.Name.decode())
        prop = props.get(name)
        if prop is None:
            faults.append(f"parameter {i} ({p.Name.decode()}): no property {name}")
            continue
        if prop["blurb"] != p.Description.decode():
            faults.append(f"{name}: description {prop['blurb']!r}, GetInfo "
                          f"{p.Description.decode()!r}")
        if prop.get("default") != p.DefValue:
            faults.append(f"{name}: default {prop.get('default')}, GetInfo {p.DefValue}")
        if prop["enum"]:
            values = [(v, t) for v, t in prop["enum"] if v != p.NoValue]
            shown = ", ".join(t for _, t in values)
            print(f"  {name}: \"{prop['blurb']}\", enumeration {shown} "
                  f"(default {prop.get('default')})")
            if [v for v, _ in values] != list(range(p.MinValue, p.MaxValue + 1)):
                faults.append(f"{name}: enumeration values {[v for v, _ in values]}, GetInfo "
                              f"range {p.MinValue}-{p.MaxValue}")
            ours = our_texts.get(i)
            if ours is not None and values != ours:
                faults.append(f"{name}: Buzztrax's texts {values}, our host's {ours}")
            if ours is None:
                faults.append(f"{name}: our host printed no texts for parameter {i}")
        else:
            print(f"  {name}: \"{prop['blurb']}\", {prop.get('range', ('?', '?'))[0]} to "
                  f"{prop.get('range', ('?', '?'))[1]} (default {prop.get('default')})")
            if prop.get("range") != (p.MinValue, p.MaxValue):
                faults.append(f"{name}: range {prop.get('range')}, GetInfo "
                              f"{(p.MinValue, p.MaxValue)}")
    for f in faults:
        print(f"FAIL: {f}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
