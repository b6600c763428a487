// Where the picture goes in a window, and which window pixels show each
// frame pixel: what every backend that places or scales the picture
// itself needs, whatever library shows it (SDL today, sdl/).
#pragma once

namespace platform {

struct picture_place {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest picture_w x picture_h shape in an area (at least one pixel),
// centred.
picture_place letterbox(int area_w, int area_h, int picture_w, int picture_h);

// first[i], for i from 0 to `in`: the first of `out` window pixels that
// shows source pixel i (first[in] = out), each window pixel showing the
// source pixel under its centre (quorvex::nearest_source).
void scaler_map(int out, int in, int* first);

}  // namespace platform
