// The whole library in one include: points and vectors, colours and
// palettes, shapes and their file, the renderer and its buffers, the
// emulated display adapter and its tick clock, and file access.
#pragma once
#include "geometry/geoclass.h"
#include "colour/palclass.h"
#include "shapes/shapes.h"
#include "shapes/shape_input.h"
#include "render/buffers.h"
#include "render/plate.h"
#include "render/polygon.h"
#include "render/plain/plain.h"
#include "machine/adapter.h"
#include "machine/picture.h"
#include "machine/tick_clock.h"
#include "files/files.h"
#include "files/bounded_read.h"
#include "files/output_file.h"
