// A whole shape, the plain way: plates sorted nearest first, then drawn at
// the shape's position seen in perspective.
#include <cstdint>
#include <quorvex/render/observe.h>
#include <quorvex/render/plain/plain.h>
#include <quorvex/render/perspective.h>
#include <quorvex/render/plate.h>

namespace quorvex {

namespace plain {

void draw_shape(shapetype& shape, polygon_filler fill) {
    // Observed, each plate keeps the number it had before the sort moved it.
    frame_observer* seen = current_observer;
    thread_local plate_numbers numbers;
    if (seen) seen->numbers_of(shape, numbers);

    if (beyond_far_limit(shape.position)) {
        // Too far to be placed: every plate is handed in and reaches no pixel.
        for (int16_t m = 0; seen && m < shape.numplates; ++m) {
            const platetype& plate = shape.plate[m];
            seen->number_next(plate_number(numbers, plate.corner));
            if (seen->open_plate(plate.colour, plate.numcorners >= 3)) seen->close_plate();
        }
        return;
    }

    for (int16_t n = 0; n < shape.numplates; ++n) shape.plate[n].calc_avgz();

    // Exchange sort that steps back after a swap; stable, and nearly free
    // when the order of the previous frame still holds. The order is kept
    // in the shape, so the next frame starts from it.
    int16_t n = 1;
    while (n < shape.numplates) {
        if (shape.plate[n].avgz < shape.plate[n - 1].avgz) {
            platetype temp_plate = shape.plate[n - 1];
            shape.plate[n - 1] = shape.plate[n];
            shape.plate[n] = temp_plate;
            if (n > 1) n -= 2;
        }
        ++n;
    }

    if (seen) plain::drawplates_numbered(seen_position(shape.position), shape, numbers, fill);
    else plain::drawplates(seen_position(shape.position), shape, fill);
}

}  // namespace plain

}  // namespace quorvex
