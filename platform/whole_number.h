// A whole decimal number and nothing else ("12", "-3"; not " 3", "+3",
// "0x10" or "1e3"), within a range: the one reading of a number that the
// settings and the tools' command lines share.
#pragma once
#include <charconv>
#include <optional>
#include <string_view>

namespace platform {

inline std::optional<long> whole_number_within(std::string_view text, long low, long high) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || stop != end || value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace platform
