// How the adapter's picture becomes pixels of a modern screen or file: the
// colour table's 6-bit levels as 8-bit ones, and nearest sampling to any
// size. The window and the recorded pictures share these, so that a
// screenshot and a recording of the same frame at the same size are equal.
#pragma once
#include <quorvex/version.h>
#include <cstdint>
#include <quorvex/colour/palclass.h>
#include <quorvex/machine/adapter.h>

namespace quorvex {

// level_8bit, the 8-bit level of a 6-bit colour-table level, is with the
// colours (colour/palclass.h).

// Picture height with the frame's rows shown as a 4:3 screen showed the
// 320x200 mode, each 1.2 times as tall as a column is wide: three quarters
// of the width.
constexpr int corrected_height = adapter::width * 3 / 4;

// The source row (or column) that output row i of out rows shows when
// `in` rows are scaled to `out`: the one under the output row's centre,
// (2i + 1) * in / (2 * out). With out a multiple of in it is i / (out / in).
constexpr int nearest_source(int i, int out, int in) { return (2 * i + 1) * in / (2 * out); }

}  // namespace quorvex
