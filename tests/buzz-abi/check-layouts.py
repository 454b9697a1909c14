#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compares the Microsoft layouts of the machine interface with the hosts'
tables and with the mingw build's.

clang prints the record and virtual-table layouts a Microsoft-compiled peer
uses for LayoutProbe.cpp (the machine interface header and a few one-field
records). First those must be the hosts' (host_tables.py, written down from
the hosts' binaries): every slot of every table with its signature, no slot
more, and every field offset of the records. Then the mingw build's layout
table (LayoutTable.cpp, run under wine) must agree with clang's: every
record size and alignment, every field offset and size and every slot index
in both, and the table's calls through raw slots must have worked.
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_tables  # noqa: E402

BUILTIN_SIZES = {"int": 4, "unsigned int": 4, "float": 4, "dword": 4, "char": 1,
                 "_Bool": 1, "bool": 1, "short": 2, "word": 2}
# One-field records that give the size of a type.
PROBES = {"TwProbeBool": "_Bool", "TwProbeParameterType": "enum CMPType",
          "TwProbeEventType": "enum BEventType", "TwProbeEventHandler": "EVENT_HANDLER_PTR"}
DESTRUCTOR = "twScalarDeletingDestructor"


def clang_dump(args):
    cmd = [args.clang, f"--target={args.target}", "-std=c++20", "-c", "-o", "/dev/null",
           f"-I{args.include}", "-Xclang", "-fdump-vtable-layouts",
           "-Xclang", "-fdump-record-layouts", args.probe]
    run = subprocess.run(cmd, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"clang failed for {args.target}:\n{run.stderr}")
    return run.stdout


def normal_type(t):
    """A type as host_tables.py writes it: no top-level const on a value,
    const after the type it qualifies, no space before * and &."""
    t = t.strip()
    t = re.sub(r"\s*\*\s*const$", " *", t)
    if "*" not in t and "&" not in t:
        t = re.sub(r"^const ", "", t)
    t = re.sub(r"^const (\w+) ", r"\1 const ", t)
    return re.sub(r"\s+([*&])", r"\1", t).strip()


def normal_signature(sig):
    for kind in ("[scalar deleting]", "[complete]", "[deleting]"):
        if kind in sig:
            return f"~ {kind}"
    m = re.match(r"^(.*?)(\w+)::(~?\w+)\((.*)\)( const)?$", sig.strip())
    if not m:
        sys.exit(f"unexpected table entry: {sig!r}")
    ret, name, params, const = m.group(1), m.group(3), m.group(4), m.group(5) or ""
    if re.match(r"twReserved\d+$", name):
        name = "(reserved)"
    args = ", ".join(normal_type(a) for a in params.split(",")) if params.strip() else ""
    return f"{normal_type(ret)} {name}({args}){const}"


def compare_hosts(signatures, fields, pointer_size, microsoft):
    """clang's layout (Microsoft's, or g++'s for a Linux target) against the
    hosts' tables."""
    faults = []
    column = 2 if pointer_size == 8 else 1
    for cls, expected in host_tables.SLOTS.items():
        if not microsoft:
            # g++: two destructor slots (complete, deleting) where Microsoft has one.
            expected = [e for x in expected
                        for e in (["~ [complete]", "~ [deleting]"] if x == host_tables.DESTRUCTOR
                                  else [x])]
        got = signatures.get(cls, {})
        for index, want in enumerate(expected):
            have = got.get(index)
            if have != want:
                faults.append(f"host table {cls} slot {index}: the hosts have {want!r}, "
                              f"the declarations {have!r}")
        for index in sorted(set(got) - set(range(len(expected)))):
            faults.append(f"host table {cls} slot {index}: {got[index]!r} is past the hosts' "
                          f"{len(expected)} slots")
    for cls, rows in host_tables.FIELDS.items():
        for row in rows:
            have = fields.get((cls, row[0]))
            if have is None or have[0] != row[column]:
                faults.append(f"host record {cls}::{row[0]}: the hosts have offset "
                              f"{row[column]}, the declarations "
                              f"{'none' if have is None else have[0]}")
    return faults


def parse_dump(text, pointer_size):
    records, fields, slots, signatures = {}, {}, {}, {}
    raw_fields = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("*** Dumping AST Record Layout"):
            head = re.match(r"\s*0 \| (?:class|struct) (\w+)$", lines[i + 1])
            if not head:
                sys.exit(f"unexpected record dump line: {lines[i + 1]!r}")
            name = head.group(1)
            i += 2
            while not lines[i].strip().startswith("| [sizeof="):
                m = re.match(r"\s*(\d+) \|   (\S.*)$", lines[i])
                if m:
                    offset, decl = int(m.group(1)), m.group(2)
                    if decl.endswith("vftable pointer)") or decl.endswith("vtable pointer)"):
                        fields[(name, "(vftable pointer)")] = (offset, pointer_size)
                    else:
                        t, field = decl.rsplit(" ", 1)
                        raw_fields.append((name, field, offset, t))
                elif re.match(r"\s*\d+ \|     ", lines[i]):
                    sys.exit(f"nested record in {name}: {lines[i]!r} (not handled)")
                i += 1
            m = re.search(r"sizeof=(\d+),(?: dsize=\d+,)? align=(\d+)", lines[i])
            records[name] = (int(m.group(1)), int(m.group(2)))
        elif line.startswith("VFTable indices for '") or line.startswith("VTable indices for '"):
            cls = re.match(r"V[F]?Table indices for '(\w+)'", line).group(1)
            i += 1
            while i < len(lines) and lines[i].strip():
                m = re.match(r"\s*(\d+) \| (.*)$", lines[i])
                if m:
                    index, sig = int(m.group(1)), m.group(2)
                    signatures.setdefault(cls, {})[index] = normal_signature(sig)
                    if "[scalar deleting]" in sig:
                        name = DESTRUCTOR
                    elif "[complete]" in sig or "[deleting]" in sig:
                        name = "~" + sig.split("[")[1].rstrip("]")
                    else:
                        name = re.search(r"(\w+)::(~?\w+)\(", sig).group(2)
                    if (cls, name) in slots:
                        sys.exit(f"{cls}::{name} is overloaded among the virtuals; "
                                 "the table names slots by name only")
                    slots[(cls, name)] = index
                i += 1
        i += 1
    type_sizes = dict(BUILTIN_SIZES)
    for probe, t in PROBES.items():
        if probe not in records:
            sys.exit(f"no layout of {probe} in the dump")
        type_sizes[t] = records[probe][0]
    for cls, field, offset, t in raw_fields:
        if "*" in t:
            size = pointer_size
        elif t.replace("const ", "") in type_sizes:
            size = type_sizes[t.replace("const ", "")]
        else:
            sys.exit(f"no size known for type {t!r} of {cls}::{field}")
        fields[(cls, field)] = (offset, size)
    return records, fields, slots, signatures


def parse_table(text):
    records, fields, slots, calls = {}, {}, {}, []
    for line in text.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] == "record":
            records[w[1]] = (int(w[3]), int(w[5]))
        elif w[0] == "field":
            name = " ".join(w[2:-2])
            fields[(w[1], name)] = (int(w[-2]), int(w[-1]))
        elif w[0] == "slot":
            slots[(w[1], w[2])] = int(w[3])
        elif w[0] == "call":
            calls.append(line)
        else:
            sys.exit(f"unexpected table line: {line!r}")
    return records, fields, slots, calls


def compare(kind, microsoft, mingw, show):
    faults = []
    for key in sorted(set(microsoft) | set(mingw)):
        ms, mg = microsoft.get(key), mingw.get(key)
        label = "::".join(key) if isinstance(key, tuple) else key
        if ms is None:
            faults.append(f"{kind} {label}: in the mingw table ({show(mg)}) but not in the "
                          "Microsoft layout")
        elif mg is None:
            faults.append(f"{kind} {label}: Microsoft layout {show(ms)}, not in the mingw table")
        elif ms != mg:
            faults.append(f"{kind} {label}: Microsoft {show(ms)}, mingw {show(mg)}")
    return faults


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--clang", required=True)
    ap.add_argument("--target", required=True)
    ap.add_argument("--include", required=True)
    ap.add_argument("--probe", required=True)
    ap.add_argument("--expect", help="file of the differences expected (the plain "
                    "declarations built by mingw); without it there must be none")
    ap.add_argument("--table", nargs="+",
                    help="the command that prints the mingw layout table (without it, "
                    "only the hosts' tables are compared)")
    args = ap.parse_args()
    pointer_size = 8 if args.target.startswith("x86_64") else 4
    if "windows-msvc" not in args.target and args.table:
        sys.exit("the mingw table is compared with a -windows-msvc target only")

    ms_records, ms_fields, ms_slots, ms_signatures = parse_dump(clang_dump(args), pointer_size)
    microsoft = "windows-msvc" in args.target
    host_faults = compare_hosts(ms_signatures, ms_fields, pointer_size, microsoft)
    for f in host_faults:
        print(f)
    print(f"{args.target}: the {'Microsoft' if microsoft else 'g++'} layout against the "
          "hosts' tables: "
          f"{sum(len(v) for v in host_tables.SLOTS.values())} slots, "
          f"{sum(len(v) for v in host_tables.FIELDS.values())} fields; "
          f"{len(host_faults)} differences")
    if host_faults:
        return 1
    if args.table is None:
        return 0
    run = subprocess.run(args.table, capture_output=True, text=True, timeout=120)
    mg_records, mg_fields, mg_slots, calls = parse_table(run.stdout.replace("\r", ""))

    faults = []
    faults += compare("record", ms_records, mg_records, lambda v: f"size {v[0]} align {v[1]}")
    faults += compare("field", ms_fields, mg_fields, lambda v: f"offset {v[0]} size {v[1]}")
    faults += compare("slot", ms_slots, mg_slots, lambda v: f"slot {v}")
    faults += [f"{c}" for c in calls if not c.endswith(": ok")]
    if run.returncode != 0 or (len(calls) < 3 and not args.expect):
        faults.append(f"the layout table program ended with {run.returncode}:\n{run.stderr}")
    for f in faults:
        print(f)
    print(f"{args.target}: {len(ms_records)} records, {len(ms_fields)} fields, "
          f"{len(ms_slots)} slots compared; {len(calls)} calls through raw slots; "
          f"{len(faults)} differences")
    if args.expect:
        with open(args.expect) as f:
            expected = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]
        if faults != expected:
            print("the differences are not the expected ones:")
            for l in sorted(set(expected) - set(faults)):
                print(f"  expected, not found: {l}")
            for l in sorted(set(faults) - set(expected)):
                print(f"  found, not expected: {l}")
            return 1
        return 0
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
