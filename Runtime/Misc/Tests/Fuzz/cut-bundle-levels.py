#!/usr/bin/env python3
"""Cuts the data files of the game's bundle (WriteGameData's output) to a size
the scene-load fuzz target can use, for its corpus:

    cut-bundle-levels.py <bundle Data folder> <corpus folder>

Each file keeps its header fields, its externals and its objects, less the
bodies above 8 KiB (texture pixels, audio clips: the scene's own objects are
what the fuzzer is after); what remains is cut into runs of at most 16 KiB of
consecutive objects, and the first, the middle and the last run are each
written as a file of its own ("bundle-<file>" or "bundle-<file>-<n>of<count>").
A run keeps the table order of the writer, so a game object mostly comes with
its components; references out of a run are what a damaged file has too, and
the load repairs them.
"""
import os
import struct
import sys

BODY_LIMIT = 8 * 1024
RUN_LIMIT = 16 * 1024
RUNS_KEPT = 3
FILES = ["mainData", "level0", "level1", "level2", "level3", "level4", "level5", "sharedassets0.assets"]


def read_file(data):
    metadata_size, file_size, version, data_offset = struct.unpack(">IIII", data[:16])
    if version != 9 or data[16] != 0:
        raise ValueError("only little-endian version 9 files are cut")
    pos = 20

    def cstring():
        nonlocal pos
        end = data.index(b"\0", pos)
        text = data[pos:end]
        pos = end + 1
        return text

    def u32(fmt="<I", size=4):
        nonlocal pos
        (value,) = struct.unpack_from(fmt, data, pos)
        pos += size
        return value

    layout = {"version": cstring(), "platform": u32()}
    if u32() != 0:
        raise ValueError("files with type trees are not cut")
    layout["long_ids"] = u32()
    objects = []
    for _ in range(u32()):
        path_id = u32("<q", 8) if layout["long_ids"] else u32("<i", 4)
        start, size, type_id = u32(), u32(), u32()
        class_id, destroyed = struct.unpack_from("<HH", data, pos)
        pos += 4
        body = data[data_offset + start:data_offset + start + size]
        objects.append((path_id, type_id, class_id, destroyed, body))
    externals = []
    for _ in range(u32()):
        leading = cstring()
        guid = data[pos:pos + 16]
        pos += 16
        kind = u32("<i", 4)
        externals.append((leading, guid, kind, cstring()))
    layout["user"] = cstring()
    return layout, objects, externals


def write_file(layout, objects, externals):
    body = bytearray()
    starts = []
    for obj in objects:
        body += b"\0" * (-len(body) % 8)
        starts.append(len(body))
        body += obj[4]
    meta = bytearray(layout["version"] + b"\0")
    meta += struct.pack("<III", layout["platform"], 0, layout["long_ids"])
    meta += struct.pack("<I", len(objects))
    for obj, start in zip(objects, starts):
        path_id, type_id, class_id, destroyed, data = obj
        meta += struct.pack("<q" if layout["long_ids"] else "<i", path_id)
        meta += struct.pack("<IIIHH", start, len(data), type_id, class_id, destroyed)
    meta += struct.pack("<I", len(externals))
    for leading, guid, kind, path in externals:
        meta += leading + b"\0" + guid + struct.pack("<i", kind) + path + b"\0"
    meta += layout["user"] + b"\0"
    out = bytearray(20) + meta
    out += b"\0" * (-len(out) % 16)
    data_offset = len(out)
    out += body
    out[0:16] = struct.pack(">IIII", len(meta), len(out), 9, data_offset)
    return bytes(out)


def cut_runs(objects):
    runs, run, size = [], [], 0
    for obj in objects:
        if len(obj[4]) > BODY_LIMIT:
            continue
        if run and size + len(obj[4]) > RUN_LIMIT:
            runs.append(run)
            run, size = [], 0
        run.append(obj)
        size += len(obj[4]) + 24
    if run:
        runs.append(run)
    return runs


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, corpus = sys.argv[1], sys.argv[2]
    for name in FILES:
        with open(os.path.join(source, name), "rb") as f:
            layout, objects, externals = read_file(f.read())
        runs = cut_runs(objects)
        kept = sorted({round(i * (len(runs) - 1) / (RUNS_KEPT - 1)) for i in range(RUNS_KEPT)})
        for index, run in enumerate(runs, 1):
            if index - 1 not in kept:
                continue
            suffix = "" if len(runs) == 1 else f"-{index}of{len(runs)}"
            out_name = "bundle-" + name.replace(".", "-") + suffix
            with open(os.path.join(corpus, out_name), "wb") as f:
                f.write(write_file(layout, run, externals))
            print(f"{out_name}: {len(run)} objects")


if __name__ == "__main__":
    main()
