// The library's version, at compile time (the macros) and at run time (the
// functions, which tell the library actually linked, e.g. a newer shared
// library under an older program). Every public header includes this one,
// so that a compiler set to an older standard stops at one clear line.
#pragma once
#if !defined(__cplusplus) || __cplusplus < 202002L
#error "quorvex needs C++20 or later: compile with -std=c++20 (or a later standard)"
#endif
#include <cstdint>

#define QUORVEX_VERSION_MAJOR 1
#define QUORVEX_VERSION_MINOR 2
#define QUORVEX_VERSION_PATCH 0
// major * 10000 + minor * 100 + patch, for #if QUORVEX_VERSION >= 10200
#define QUORVEX_VERSION (QUORVEX_VERSION_MAJOR * 10000 + QUORVEX_VERSION_MINOR * 100 + QUORVEX_VERSION_PATCH)
#define QUORVEX_VERSION_STRING "1.2.0"

namespace quorvex {

// The linked library's QUORVEX_VERSION and QUORVEX_VERSION_STRING.
int32_t version_number();
const char* version_string();

}  // namespace quorvex
