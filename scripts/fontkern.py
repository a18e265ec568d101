#!/usr/bin/python3
"""Writes a face's pair kerning into a `kern` table: fontkern.py <in.ttf> <out.ttf>
Or says which pair kerning a face has, writing nothing: fontkern.py --probe <in.ttf>

FreeType's FT_Get_Kerning, which the game's text layout uses, reads only the old `kern` table, while
modern faces keep their kerning in the pair adjustments (lookup type 2) of GPOS's `kern` feature. This
copies those adjustments, single pairs (format 1) and class pairs (format 2), for every pair of glyphs
the face's character map reaches (layout asks FreeType by character, so no other glyph can be drawn),
then checks the written file through FreeType itself: every pair must come back with its value.

What it does not do: contextual kerning, placement-only adjustments (they cannot be said in `kern`;
a face that has them is refused), device-table pixel tweaks (ignored), vertical kerning.
--probe prints one line, for cmake/kernFont.cmake to decide before any build: `kern` (FreeType reads
the face's own table), `gpos <pairs>` (what a conversion would write), `none` (no pair of mapped
characters is kerned) or `inexpressible <why>`; it fails only on a file fontTools cannot read.

Needs Debian's python3-fonttools; runs with the system Python, where apt installs that module.
"""
import ctypes
import ctypes.util
import sys

from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

# A format 0 subtable's length is 16 bits: 14 bytes of headers and 6 per pair.
PAIRS_PER_SUBTABLE = (0xFFFF - 14) // 6


def fail(message):
    sys.exit("fontkern: " + message)


class Inexpressible(Exception):
    """A pair adjustment that a kern table cannot say."""


def kern_lookups(gpos):
    """Indices of the lookups of the `kern` feature, in the order GPOS applies them."""
    if gpos is None or gpos.FeatureList is None or gpos.LookupList is None:
        return []
    indices = set()
    for record in gpos.FeatureList.FeatureRecord:
        if record.FeatureTag == "kern":
            indices.update(record.Feature.LookupListIndex)
    return sorted(indices)


def pair_subtables(lookup):
    """The pair adjustment subtables of a lookup, looking through extension lookups (type 9)."""
    for subtable in lookup.SubTable:
        if lookup.LookupType == 9:
            subtable = subtable.ExtSubTable
        if getattr(subtable, "LookupType", lookup.LookupType) == 2:
            yield subtable


def advance_of(first_value, second_value, pair):
    """The first glyph's x advance: the only adjustment a `kern` table can express."""
    for value, fields in ((first_value, ("XPlacement", "YPlacement", "YAdvance")),
                          (second_value, ("XPlacement", "YPlacement", "XAdvance", "YAdvance"))):
        for field in fields:
            if value is not None and getattr(value, field, 0):
                raise Inexpressible("pair %s %s moves %s, which a kern table cannot express" % (pair + (field,)))
    if first_value is None:
        return 0
    return getattr(first_value, "XAdvance", 0) or 0


def lookup_pairs(lookup, drawable):
    """{(left, right): value} of one lookup. Within a lookup the first subtable that matches a pair
    decides it, as a shaper does; a class pair matches whenever its first glyph is covered."""
    decided = {}
    for subtable in pair_subtables(lookup):
        firsts = [g for g in subtable.Coverage.glyphs if g in drawable]
        if subtable.Format == 1:
            for first, pair_set in zip(subtable.Coverage.glyphs, subtable.PairSet):
                if first not in drawable:
                    continue
                for record in pair_set.PairValueRecord:
                    pair = (first, record.SecondGlyph)
                    if record.SecondGlyph in drawable and pair not in decided:
                        decided[pair] = advance_of(getattr(record, "Value1", None),
                                                   getattr(record, "Value2", None), pair)
        elif subtable.Format == 2:
            classes1 = subtable.ClassDef1.classDefs if subtable.ClassDef1 else {}
            classes2 = subtable.ClassDef2.classDefs if subtable.ClassDef2 else {}
            for first in firsts:
                row = subtable.Class1Record[classes1.get(first, 0)].Class2Record
                for second in drawable:
                    pair = (first, second)
                    if pair not in decided:
                        record = row[classes2.get(second, 0)]
                        decided[pair] = advance_of(getattr(record, "Value1", None),
                                                   getattr(record, "Value2", None), pair)
        else:
            fail("unknown pair adjustment format %d" % subtable.Format)
    return decided


def gpos_kerning(font):
    """{(left, right): value in font units} over the kern feature; lookups add up."""
    drawable = set(font.getBestCmap().values())
    gpos = font["GPOS"].table if "GPOS" in font else None
    total = {}
    for index in kern_lookups(gpos):
        lookup = gpos.LookupList.Lookup[index]
        for pair, value in lookup_pairs(lookup, drawable).items():
            total[pair] = total.get(pair, 0) + value
    return {pair: value for pair, value in total.items() if value != 0}


def kern_table(pairs):
    table = newTable("kern")
    table.version = 0
    table.kernTables = []
    ordered = sorted(pairs.items())
    for start in range(0, len(ordered), PAIRS_PER_SUBTABLE):
        subtable = KernTable_format_0()
        subtable.coverage = 1  # horizontal kerning values, added to the advance
        subtable.tupleIndex = None
        subtable.kernTable = dict(ordered[start:start + PAIRS_PER_SUBTABLE])
        table.kernTables.append(subtable)
    return table


class FreeTypeKerning:
    """FT_Get_Kerning in font units, through the same FreeType library the game links."""

    class Vector(ctypes.Structure):
        _fields_ = [("x", ctypes.c_long), ("y", ctypes.c_long)]

    def __init__(self, path):
        name = ctypes.util.find_library("freetype")
        if not name:
            fail("libfreetype is missing (libfreetype-dev in scripts/deps)")
        self.ft = ctypes.CDLL(name)
        self.library = ctypes.c_void_p()
        self.face = ctypes.c_void_p()
        if self.ft.FT_Init_FreeType(ctypes.byref(self.library)) != 0:
            fail("FreeType does not start")
        if self.ft.FT_New_Face(self.library, path.encode(), ctypes.c_long(0), ctypes.byref(self.face)) != 0:
            fail("FreeType cannot open " + path)
        self.ft.FT_Get_Char_Index.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.ft.FT_Get_Kerning.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint,
                                           ctypes.POINTER(self.Vector)]

    def glyph(self, code):
        return self.ft.FT_Get_Char_Index(self.face, code)

    def kerning(self, left, right):
        delta = self.Vector()
        FT_KERNING_UNSCALED = 2
        if self.ft.FT_Get_Kerning(self.face, left, right, FT_KERNING_UNSCALED, ctypes.byref(delta)) != 0:
            return None
        return delta.x


def check(path, expected, font):
    """Every kerned pair, and a pair the face does not kern, as FreeType reads them back."""
    freetype = FreeTypeKerning(path)
    glyph_id = font.getReverseGlyphMap()
    for (left, right), value in expected.items():
        got = freetype.kerning(glyph_id[left], glyph_id[right])
        if got != value:
            fail("FreeType reads %s %s as %s instead of %d" % (left, right, got, value))
    cmap = font.getBestCmap()
    for pair in ("Te", "AV", "Yo", "Vo", "To"):
        names = (cmap.get(ord(pair[0])), cmap.get(ord(pair[1])))
        if names in expected:
            print("fontkern: %s kerned by %d units" % (pair, expected[names]))
    unkerned = next(((a, b) for a in cmap.values() for b in cmap.values() if (a, b) not in expected), None)
    if unkerned and freetype.kerning(glyph_id[unkerned[0]], glyph_id[unkerned[1]]) != 0:
        fail("FreeType kerns %s %s, which the face does not" % unkerned)


def read_pairs(source):
    """The face and its convertible pairs, or None for pairs when it has a kern table already."""
    try:
        font = TTFont(source)
        if "kern" in font:
            return font, None
        if "cmap" not in font or not font.getBestCmap():
            fail(source + " maps no character")
        return font, gpos_kerning(font)
    except (SystemExit, KeyboardInterrupt, Inexpressible):
        raise
    except Exception as error:  # fontTools raises many kinds on a damaged file
        fail("%s is not a face fontTools can read: %s" % (source, error))


def probe(source):
    try:
        pairs = read_pairs(source)[1]
    except Inexpressible as error:
        print("inexpressible " + str(error))
        return
    if pairs is None:
        print("kern")
    else:
        print("gpos %d" % len(pairs) if pairs else "none")


def convert(source, target):
    try:
        font, pairs = read_pairs(source)
    except Inexpressible as error:
        fail(str(error))
    if pairs is None:
        fail(source + " has a kern table already")
    if not pairs:
        fail(source + " kerns no pair of the characters it maps")
    font["kern"] = kern_table(pairs)
    font.save(target)
    check(target, pairs, TTFont(target))
    print("fontkern: %d pairs written to %s" % (len(pairs), target))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--probe":
        probe(sys.argv[2])
    elif len(sys.argv) == 3:
        convert(*sys.argv[1:])
    else:
        sys.exit("usage: fontkern.py <in.ttf> <out.ttf> | fontkern.py --probe <in.ttf>")


if __name__ == "__main__":
    main()
