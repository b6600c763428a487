/*
 * Fixes the header's macro values into the library when it is compiled.
 */
#include <quorvex/version.h>

namespace quorvex {

int32_t version_number() { return QUORVEX_VERSION; }
const char* version_string() { return QUORVEX_VERSION_STRING; }

}  // namespace quorvex
