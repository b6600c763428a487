// A frame and one of its views side by side in one picture, for sharing:
// twice the frame's width, the lit frame on the left, the view on the
// right, in one colour table holding both halves' colours.
#pragma once
#include <cstdint>
#include <vector>
#include <quorvex/colour/palclass.h>

namespace tools {
using namespace quorvex;

// `lit` and `view` are frames of screen_bytes indices into their own
// colours; `out` becomes the 640x200 frame and `colours` its table. When
// the two halves use more than 256 colours between them, colours are
// merged by dropping their lowest level bits, one bit at a time, until they
// fit (a view and a lit frame of the demo rarely need it).
void side_by_side(const uint8_t* lit, const palettetype& lit_colours, const uint8_t* view,
                  const palettetype& view_colours, std::vector<uint8_t>& out, palettetype& colours);

}  // namespace tools
