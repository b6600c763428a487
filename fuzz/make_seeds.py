#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Run from anywhere: python3 fuzz/make_seeds.py [SPHERE2.S3D]. The optional
argument adds the demo's ball (made by the build) to the shape seeds.
"""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)


def i16(*v):
    return struct.pack("<%dh" % len(v), *v)


def f32(*v):
    return struct.pack("<%df" % len(v), *v)


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def shape_bytes(corners, plates):
    out = struct.pack("<hh", len(corners), len(plates))
    for c in corners:
        out += f32(*c)
    for colour, idx in plates:
        out += struct.pack("<BH", colour, len(idx)) + i16(*idx)
    return out


# Shapes, each behind a position and a shading range.
at_centre = i16(160, 100, 512, 32)
triangle = shape_bytes([(0, 0, 0), (1, 0, 0), (0, 1, 0)], [(32, [0, 1, 2])])
cube_corners = [(x, y, z) for x in (-10, 10) for y in (-10, 10) for z in (-10, 10)]
cube = shape_bytes(cube_corners, [(32, [0, 1, 3, 2]), (64, [4, 5, 7, 6]), (96, [0, 1, 5, 4]),
                                  (128, [2, 3, 7, 6]), (160, [0, 2, 6, 4]), (192, [1, 3, 7, 5])])
write("shape", "triangle", at_centre + triangle)
write("shape", "empty", at_centre + struct.pack("<hh", 0, 0))
write("shape", "cube", at_centre + cube)
write("shape", "cube-near-edge", i16(319, 199, 0, 32) + cube)
write("shape", "truncated", at_centre + cube[:-3])
write("shape", "index-out-of-range", at_centre + shape_bytes([(0, 0, 0)], [(0, [0, 1, 0])]))
write("shape", "no-corner-plates", at_centre + shape_bytes([(0, 0, 0)], [(7, []), (8, [0, 0])]))
with open(os.path.join(root, "tests", "data", "ball.s3d"), "rb") as f:
    write("shape", "ball", i16(100, 80, 300, 24) + f.read())
if len(sys.argv) > 1:
    with open(sys.argv[1], "rb") as f:
        write("shape", "sphere", i16(200, 150, 700, 12) + f.read())

# Palettes behind a factor.
ramp = bytes(k % 256 for k in range(768))
write("palette", "half", f32(0.5) + ramp)
write("palette", "negative", f32(-2.0) + ramp)
write("palette", "short", f32(1.0) + ramp[:767])
write("palette", "large-factor", f32(5.0) + bytes([63, 32, 0] * 256))
write("palette", "empty", f32(0.99))
write("palette", "infinite-factor", f32(float("inf")) + ramp)
write("palette", "nan-factor", f32(float("nan")) + ramp)

# Polygons: colour, requested count, corners.
def polygon(colour, corners, count=0x7FFF):
    flat = [v for c in corners for v in c]
    return bytes([colour]) + i16(count) + i16(*flat)


write("polygon", "triangle", polygon(5, [(2, 0, 100), (8, 3, 160), (0, 6, 40)]))
write("polygon", "square", polygon(6, [(10, 0, 0), (20, 0, 0), (20, 10, 0), (10, 10, 0)]))
write("polygon", "square-reversed", polygon(6, [(10, 0, 0), (10, 10, 0), (20, 10, 0), (20, 0, 0)]))
write("polygon", "flat-top-three", polygon(7, [(0, 5, 9), (5, 5, 9), (9, 5, 9), (9, 20, 9), (0, 20, 9)]))
write("polygon", "crossing", polygon(8, [(0, 0, 0), (300, 190, -536), (300, 0, 1), (0, 190, -2)]))
write("polygon", "wide", polygon(9, [(-30000, -20000, -30000), (30000, 100, 30000), (-100, 20000, 7)]))
write("polygon", "two-corners", polygon(9, [(0, 0, 0), (10, 10, 0), (0, 10, 0)], count=2))
write("polygon", "negative-count", polygon(9, [(0, 0, 0), (10, 10, 0), (0, 10, 0)], count=-1))
# Corners far above and below the screen, in turn: the rows off the screen
# are stepped over in one go, the span columns off it likewise.
write("polygon", "far-zigzag", polygon(10, [(-3000 + 160 * k, 30000 if k % 2 else -30000, 100 * k)
                                           for k in range(12)]))
write("polygon", "row-edges-off-screen", polygon(11, [(-500, -20000, 5), (900, -20000, 5), (900, 150, 9),
                                                     (300, 150, 9), (300, 20000, 1), (-500, 20000, 1)]))

# Lines: colour, then both end points.
for name, ends in [("shallow", (0, 0, 0, 4, 2, 8)), ("steep", (0, 0, 0, 2, 5, 3)),
                   ("leftward", (5, 0, 100, 0, 0, 90)), ("point", (7, 7, 7, 7, 7, 99)),
                   ("clipped", (-2, 0, 0, 2, 0, 4)), ("far", (-32768, -32768, -32768, 32767, 32767, 32767)),
                   ("span-across", (-30000, 100, -5, 30000, 100, 5000))]:
    write("line", name, bytes([3]) + i16(*ends))

# Plates: position, shading range, colour, float corners.
def plate(position, shading_range, colour, corners):
    return i16(*position, shading_range) + bytes([colour]) + f32(*[v for c in corners for v in c])


write("plate", "facing", plate((160, 100, 512), 32, 64, [(0, 0, 0), (10, 0, 0), (0, 10, 0)]))
write("plate", "other-winding", plate((160, 100, 512), 32, 64, [(0, 0, 0), (0, 10, 0), (10, 0, 0)]))
write("plate", "truncated-edges", plate((50, 50, 100), 4, 250, [(0, 0, 0), (0.9, 5.5, 0), (-3.7, 0, 2.2)]))
octagon = [(20 * a, 20 * b, 3 * a) for a, b in [(1, 0), (0.7, 0.7), (0, 1), (-0.7, 0.7), (-1, 0), (-0.7, -0.7),
                                               (0, -1), (0.7, -0.7)]]
write("plate", "octagon", plate((160, 100, 300), 20, 32, octagon))
write("plate", "deep-corner", plate((160, 100, 512), 32, 1, [(10, -20, 12.5), (10, -20, 600), (-40, 5, 0)]))
write("plate", "not-finite", plate((0, 0, 0), 32, 1, [(0, 0, 0), (float("inf"), 0, 0), (0, float("nan"), 0)]))
write("plate", "huge", plate((0, 0, 0), 32, 1, [(0, 0, 0), (3e9, 0, 0), (0, 40000, 0)]))
