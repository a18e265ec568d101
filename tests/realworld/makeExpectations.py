#!/usr/bin/python3
"""Writes expected.json: what decoders other than the game's make of every file of this folder.

Run once by hand when the corpus changes (the suite only reads its output):
    /usr/bin/python3 tests/realworld/makeExpectations.py
Needs python3-png (PNG), python3-pil (BMP) and python3-fonttools (the face); glTF and WAVE files are
read here with json, struct and wave.
"""
import base64
import hashlib
import json
import os
import struct
import wave

import png
from fontTools.ttLib import TTFont
from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))

# The face is not kept here: the test reads it from the installed package (fonts-dejavu-core) and
# skips when that file is absent or another version (its digest differs).
facePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
# Pairs that DejaVu Sans kerns in its kern table, and two it does not.
facePairs = ["AV", "AT", "LT", "To", "Va", "Yo", "FA", "P.", "oo", "ab"]
faceLetters = "ABFLPTVYao. "


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def files(folder, ending):
    return sorted(f for f in os.listdir(os.path.join(here, folder)) if f.endswith(ending))


# 8-bit RGBA with transparency chunks applied, 16-bit samples scaled to the nearest 8-bit value, rows top-down.
def pngEntry(name):
    width, height, rows, _ = png.Reader(filename=os.path.join(here, "png", name)).asRGBA8()
    pixels = b"".join(bytes(row) for row in rows)
    return {"file": "png/" + name, "width": width, "height": height, "rgba8Sha256": sha256(pixels)}


# The BMP reader claims only uncompressed 24-bit files: any other depth must be refused.
def bmpEntry(name):
    image = Image.open(os.path.join(here, "bmp", name))
    entry = {"file": "bmp/" + name}
    if image.mode != "RGB":
        entry["refused"] = True
        return entry
    entry.update(width=image.width, height=image.height, rgba8Sha256=sha256(image.convert("RGBA").tobytes()))
    return entry


componentFormats = {5120: "b", 5121: "B", 5122: "h", 5123: "H", 5125: "I", 5126: "f"}
componentCounts = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}


def bufferBytes(folder, buffer):
    uri = buffer["uri"]
    if uri.startswith("data:"):
        return base64.b64decode(uri.split(",", 1)[1])
    with open(os.path.join(folder, uri), "rb") as f:
        return f.read()


def accessorValues(document, buffers, index):
    accessor = document["accessors"][index]
    view = document["bufferViews"][accessor["bufferView"]]
    fmt = componentFormats[accessor["componentType"]]
    count = componentCounts[accessor["type"]]
    elementSize = struct.calcsize("<" + fmt) * count
    stride = view.get("byteStride") or elementSize
    start = view.get("byteOffset", 0) + accessor.get("byteOffset", 0)
    data = buffers[view["buffer"]]
    return [struct.unpack_from("<" + fmt * count, data, start + i * stride) for i in range(accessor["count"])]


def multiply(a, b):  # column-major 4x4
    return [sum(a[k * 4 + row] * b[column * 4 + k] for k in range(4)) for column in range(4) for row in range(4)]


def nodeMatrix(node):
    if "matrix" in node:
        return node["matrix"]
    x, y, z, w = node.get("rotation", [0, 0, 0, 1])
    sx, sy, sz = node.get("scale", [1, 1, 1])
    tx, ty, tz = node.get("translation", [0, 0, 0])
    rotation = [1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w),
                2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)]
    scale = [sx, sy, sz]
    m = [0.0] * 16
    for column in range(3):
        for row in range(3):
            m[column * 4 + row] = rotation[column * 3 + row] * scale[column]
    m[12:16] = [tx, ty, tz, 1.0]
    return m


# The first node with a mesh, depth first from the scene's roots, and its ancestors' product.
def firstMeshNode(document):
    nodes = document["nodes"]
    scene = document["scenes"][document.get("scene", 0)]
    identity = [1.0 if i % 5 == 0 else 0.0 for i in range(16)]
    stack = [(root, identity) for root in reversed(scene["nodes"])]
    while stack:
        index, parent = stack.pop()
        world = multiply(parent, nodeMatrix(nodes[index]))
        if "mesh" in nodes[index]:
            return nodes[index]["mesh"], world
        stack.extend((child, world) for child in reversed(nodes[index].get("children", [])))
    raise ValueError("no node with a mesh")


def gltfEntry(name):
    path = os.path.join(here, "gltf", name)
    with open(path) as f:
        document = json.load(f)
    buffers = [bufferBytes(os.path.dirname(path), b) for b in document["buffers"]]
    mesh, world = firstMeshNode(document)
    primitive = document["meshes"][mesh]["primitives"][0]
    positions = accessorValues(document, buffers, primitive["attributes"]["POSITION"])
    placed = [[sum(world[k * 4 + row] * p[k] for k in range(3)) + world[12 + row] for row in range(3)]
              for p in positions]
    if "indices" in primitive:
        indices = [v[0] for v in accessorValues(document, buffers, primitive["indices"])]
    else:
        indices = list(range(len(positions)))
    return {"file": "gltf/" + name, "vertices": len(positions), "indices": indices, "positions": placed,
            "min": [min(p[i] for p in placed) for i in range(3)],
            "max": [max(p[i] for p in placed) for i in range(3)]}


# Samples as 16-bit integers: 8-bit unsigned ones centred and shifted up by 8 bits.
def wavEntry(name):
    with wave.open(os.path.join(here, "wav", name)) as w:
        frames, channels, width, rate = w.getnframes(), w.getnchannels(), w.getsampwidth(), w.getframerate()
        raw = w.readframes(frames)
    if width == 1:
        samples = [(b - 128) * 256 for b in raw]
    elif width == 2:
        samples = list(struct.unpack("<%dh" % (len(raw) // 2), raw))
    else:
        raise ValueError(name + ": only 8- and 16-bit samples are expected here")
    return {"file": "wav/" + name, "frames": frames, "channels": channels, "sampleRate": rate,
            "s16Sha256": sha256(struct.pack("<%dh" % len(samples), *samples))}


def faceEntry():
    with open(facePath, "rb") as f:
        digest = sha256(f.read())
    font = TTFont(facePath)
    cmap = font.getBestCmap()
    pairTable = {}
    for table in font["kern"].kernTables:
        pairTable.update(table.kernTable)
    glyph = {c: cmap[ord(c)] for c in set(faceLetters + "".join(facePairs))}
    return {"path": facePath, "sha256": digest, "unitsPerEm": font["head"].unitsPerEm,
            "advances": {c: font["hmtx"][glyph[c]][0] for c in faceLetters},
            "kerning": {p: pairTable.get((glyph[p[0]], glyph[p[1]]), 0) for p in facePairs}}


def main():
    expected = {
        "png": [pngEntry(n) for n in files("png", ".png")],
        "bmp": [bmpEntry(n) for n in files("bmp", ".bmp")],
        "gltf": [gltfEntry(n) for n in files("gltf", ".gltf")],
        "wav": [wavEntry(n) for n in files("wav", ".wav")],
        "face": faceEntry(),
    }
    with open(os.path.join(here, "expected.json"), "w") as f:
        json.dump(expected, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
