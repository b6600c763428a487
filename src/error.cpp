/*
 * Keeps one record per thread. Each setter replaces it whole, so no offset or line from an earlier
 * failure survives into a new reason.
 */
#include <quorvex/error.h>

#include <utility>

namespace quorvex {

namespace {
thread_local error_info current;
}  // namespace

std::string error_info::describe() const {
    std::string text = file;
    // Byte 0 is a valid position, hence -1 for none.
    if (offset >= 0) text += (text.empty() ? "" : ": ") + std::string("byte ") + std::to_string(offset);
    if (line > 0) text += (text.empty() ? "" : ": ") + std::string("line ") + std::to_string(line);
    if (!text.empty()) text += ": ";
    return text + message;
}

// This refers to the live record: a later set or clear on this thread changes it, so copy it to
// keep it.
const error_info& last_error() { return current; }

void clear_error() { current = error_info{}; }

void set_error(std::string file, std::string message) {
    current = error_info{std::move(file), -1, 0, std::move(message)};
}

void set_error_at_offset(std::string file, int64_t offset, std::string message) {
    current = error_info{std::move(file), offset, 0, std::move(message)};
}

void set_error_at_line(std::string file, int32_t line, std::string message) {
    current = error_info{std::move(file), -1, line, std::move(message)};
}

}  // namespace quorvex
