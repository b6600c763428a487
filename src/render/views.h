// Pictures of what a frame is made of, from its planes and what an
// observer saw while it was drawn (render/observe.h). Each view is a
// screen-sized picture of palette indices with a colour table of its own:
//
//   depth       the depth buffer as a grey ramp over the depths the frame
//               holds: its nearest pixel white (255), its farthest the
//               darkest grey (1), a pixel nothing was drawn on (65535)
//               black (0). A depth is high plane * 256 + low plane.
//   depth-high  the high plane alone, the far depth (drawing_far_depth(),
//               1024) darkest: the depth in steps of 256 (five greys for
//               depths 0 to 1024).
//   depth-low   the low plane alone: 255 white down to 1, so the grey runs
//               dark every 256 units of depth and starts again.
//   overdraw    how many plates were depth-tested at each pixel: 0 black,
//               then 1 to 8 and more from dark blue through cyan, green,
//               yellow, orange and red to white (index = the count, 8 for 8+).
//   plates      every pixel in the colour of the plate that wrote it, a
//               colour of its own for each plate of each ball (indices 1 to
//               239), and every plate's outline in white (255) drawn by the
//               depth-tested line a little in front of it, so outlines of
//               hidden plates stay hidden.
//   fate        the pixels plates wrote in green, bright where the lit
//               frame is bright (1 to 32); the outlines of the plates that
//               won no pixel in red (33) over everything, so the far half
//               of a ball shows where it lost. Plates off the screen or of
//               fewer than three corners have nothing to show: count them
//               with frame_observer::fate_counts.
//   wire        the lit frame in its own colours with every plate's outline
//               in bright yellow over it, depth-tested as in `plates` (the
//               outlines take entry 255 of the colour table).
#pragma once
#include <quorvex/version.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <quorvex/colour/palclass.h>
#include <quorvex/render/buffers.h>
#include <quorvex/render/observe.h>

namespace quorvex {

enum class view_kind : uint8_t { depth, depth_high, depth_low, overdraw, plates, fate, wire };
inline constexpr int view_kind_count = 7;

// "depth", "depth-high", "depth-low", "overdraw", "plates", "fate", "wire".
const char* view_name(view_kind kind);
// The view of that name; false when there is none.
bool view_from_name(std::string_view name, view_kind& kind);
// Every name, comma-separated, for a usage line.
std::string view_names();

// A view as a picture: screen_bytes palette indices and their colours.
struct view_picture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(screen_bytes, 0);
    palettetype colours{};
};

// How far in front of its plate an outline is drawn, in depth units, so
// that it wins over the plate's own pixels along its edges.
inline constexpr int outline_lift = 4;

// Makes the view of a frame: its three planes (not changed), the colours
// it is shown in, and what `seen` observed while it was drawn. The drawing
// of outlines is not observed, whatever the calling thread's observer.
// False (picture unchanged) when memory for the outlines runs short.
bool make_view(view_kind kind, const frame_planes& frame, const palettetype& frame_colours, const frame_observer& seen,
               view_picture& out);

// The grey level (palette index) of a depth in the `depth` view of a frame
// whose drawn depths run from nearest to farthest.
uint8_t depth_view_level(uint16_t depth, uint16_t nearest, uint16_t farthest);

}  // namespace quorvex
