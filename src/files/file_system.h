// The operating-system calls behind the library's file access, one
// implementation a system: file_system_posix.cpp and file_system_windows.cpp
// (the writer, output_file.cpp, has a Windows twin of its own). Names are
// bytes on POSIX systems and UTF-8 on Windows, where they are turned into
// the system's wide names; failures leave errno set, as the C library's do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace quorvex::file_system {

// A file opened to read, in binary; -1 when it cannot be.
int open_to_read(const std::string& path);
// Up to `size` bytes into `bytes`: how many, 0 at the end, -1 on failure.
int64_t read_some(int fd, void* bytes, size_t size);
void close_file(int fd);

// The name as the standard library's paths take it.
std::filesystem::path native_path(const std::string& name);

// Which file a name is, links followed, so that two names of one file are
// told from two files; false when there is none or it cannot be looked at.
struct file_identity {
    uint64_t device = 0, file = 0;
    bool operator==(const file_identity&) const = default;
};
bool identify(const std::string& path, file_identity& id);
// Standard output's file, when it is a regular file.
bool identify_stdout(file_identity& id);

#ifdef _WIN32
std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& wide);
// errno's value for a Windows error code.
int errno_of(unsigned long windows_error);
#endif

}  // namespace quorvex::file_system
