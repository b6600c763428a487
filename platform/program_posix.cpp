/*
 * Finds the program's folder through /proc and keeps copies of its arguments.
 */
#include "platform/program.h"

#include <filesystem>
#include <system_error>

std::string executable_folder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

namespace platform {

program_arguments::program_arguments(int argc, char** argv) : words_(argv, argv + argc) {
    // Pointers are taken once words_ is complete, since growing it could move the strings.
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
}

}  // namespace platform
