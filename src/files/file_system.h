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

// Within a folder held open (open_folder and make_temporary, in
// output_file.h), so that a folder moved meanwhile is noticed rather than
// written into by its old name.
enum class entry_kind { none, regular, other };
// What a name in the folder is, a link not followed.
entry_kind kind_in(int folder, const std::string& name);
// Renames `from` in one held folder to `to` in another; errno on failure.
bool rename_in(int from_folder, const std::string& from, int to_folder, const std::string& to);
// Empties the folder `name` of `parent`, held open as `folder`, and removes it.
void remove_folder_in(int parent, const std::string& name, int folder);
// Hands the folder's entries (renames, new files) to the disk.
void sync_folder(int folder);
void close_folder(int folder);
// Whether the held folder is still there and, with a path, still at it.
bool folder_in_place(int folder, const std::string* path = nullptr);

#ifdef _WIN32
// A folder held by its path, for open_folder; -1 with errno set.
int hold_folder(const std::string& path);
// A name within a held folder, as a path (the name itself for folder -1).
std::string path_in(int folder, const std::string& name);
std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& wide);
// errno's value for a Windows error code.
int errno_of(unsigned long windows_error);
#endif

}  // namespace quorvex::file_system
