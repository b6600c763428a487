// The bits of one value read as another type of the same size: what
// std::bit_cast does, for standard libraries that lack it (Emscripten's).
#pragma once
#include <quorvex/version.h>
#include <cstring>
#include <type_traits>

namespace quorvex {

template <class To, class From> To bit_copy(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace quorvex
