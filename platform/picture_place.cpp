/*
 * Computes where the picture goes in a window and how its pixels scale.
 */
#include "platform/picture_place.h"

#include <algorithm>
#include <quorvex/machine/picture.h>

namespace platform {

picture_place letterbox(int area_w, int area_h, int picture_w, int picture_h) {
    // The tighter side decides: 320x200 in 1000x600 scales by 3, giving 960x600 at x 20.
    const double scale = std::min(double(area_w) / picture_w, double(area_h) / picture_h);
    const int w = std::clamp(static_cast<int>(picture_w * scale), 1, area_w);
    const int h = std::clamp(static_cast<int>(picture_h * scale), 1, area_h);
    return {(area_w - w) / 2, (area_h - h) / 2, w, h};
}

void scaler_map(int out, int in, int* first) {
    // o never moves back, so one pass fills the map.
    for (int i = 0, o = 0; i <= in; ++i) {
        while (o < out && quorvex::nearest_source(o, out, in) < i) ++o;
        first[i] = o;
    }
}

}  // namespace platform
