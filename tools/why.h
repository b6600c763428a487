// A pixel's history, as a tool prints it: every plate that was depth-tested
// at one pixel of an observed frame, in order, with the depth it brought,
// the depth it met there and whether it won (render/observe.h); and how
// many of the frame's plates met each fate.
#pragma once
#include <string>
#include <quorvex/render/buffers.h>
#include <quorvex/render/observe.h>

namespace tools {
using namespace quorvex;

// `seen` watched pixel (x, y) while `frame` was drawn; `where` says which
// frame it was ("frame 240 of the demo", "the shape").
std::string history_text(const frame_observer& seen, const frame_planes& frame, int x, int y, const std::string& where);
// The same as one JSON object and a line break; `frame` is -1 for a still
// shape, where it is left out.
std::string history_json(const frame_observer& seen, const frame_planes& frame, int x, int y, long frame_number);

// "X,Y" as a pixel of the screen, or why not ("" when it is one).
std::string pixel_from_text(const std::string& text, int& x, int& y);

}  // namespace tools
