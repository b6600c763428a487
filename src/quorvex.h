// The whole library in one include: points and vectors, colours and
// palettes, shapes and their file, the renderer and its buffers, the
// emulated display adapter and its tick clock, and file access.
#pragma once
#include <quorvex/version.h>
#include <quorvex/error.h>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/colour/palclass.h>
#include <quorvex/shapes/shapes.h>
#include <quorvex/shapes/shape_input.h>
#include <quorvex/render/buffers.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/polygon.h>
#include <quorvex/render/scene.h>
#include <quorvex/render/observe.h>
#include <quorvex/render/views.h>
#include <quorvex/render/target.h>
#include <quorvex/render/plain/plain.h>
#include <quorvex/machine/adapter.h>
#include <quorvex/machine/picture.h>
#include <quorvex/machine/tick_clock.h>
#include <quorvex/files/files.h>
#include <quorvex/result.h>
#include <quorvex/shape.h>
#include <quorvex/renderer.h>
