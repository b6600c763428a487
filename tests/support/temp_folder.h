// Where a test process keeps its files: a folder under the system's
// temporary folder named for the process, so that the suites of several
// builds run at once never share one.
#pragma once
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif
#include <filesystem>
#include <string>
#include <system_error>

inline int this_process() {
#ifdef _WIN32
    return _getpid();
#else
    return int(::getpid());
#endif
}

inline std::filesystem::path temp_folder(const std::string& name) {
    return std::filesystem::temp_directory_path() / (name + "_" + std::to_string(this_process()));
}

// temp_folder(name), made empty, and removed with what it holds when the
// object goes (for a function-local static: at the end of the process).
struct scoped_temp_folder {
    std::filesystem::path path;
    explicit scoped_temp_folder(const std::string& name) : path(temp_folder(name)) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~scoped_temp_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    scoped_temp_folder(const scoped_temp_folder&) = delete;
    scoped_temp_folder& operator=(const scoped_temp_folder&) = delete;
};
