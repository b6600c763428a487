// Builders for the demo's data files: a UV sphere shape (s3d sphere) and
// the palette (quorvex-makedata).
#pragma once
#include <cstdint>
#include <quorvex/colour/palclass.h>
#include <quorvex/shapes/shapes.h>

namespace tools {
using namespace quorvex;

// A UV sphere about the origin: rings listed top (-y) to bottom, each of
// `segments` plates, triangles at the two poles and quads between, corners
// shared by neighbouring plates, every plate colour 0. Returns false when
// the counts do not fit the shape format or memory runs out.
bool make_sphere(shapetype& shape, int rings, int segments, float radius);

// Index 0 black; for k = 1..6, indices 32k..32k+31 a ramp of one hue from
// dark (offset 0) to bright (offset 31); all other indices a grey ramp.
palettetype make_demo_palette();

}  // namespace tools
