/*
 * Carries out the file and folder operations with POSIX calls, most of them a thin layer over one
 * call that leaves its errno. Files are told apart by device and inode, and names within a folder
 * are looked up from its open descriptor, so they still reach that folder after it is moved.
 */
#include <quorvex/files/file_system.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvex::file_system {

// A folder opens here without an error; it is the first read that fails, with EISDIR. O_NOCTTY
// keeps a terminal from becoming the process's controlling one.
int open_to_read(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC); }

int64_t read_some(int fd, void* bytes, size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, bytes, size);
        // A signal that comes before any byte is read is no failure, so the read is tried again.
        if (got >= 0 || errno != EINTR) return got;
    }
}

void close_file(int fd) { close(fd); }

std::filesystem::path native_path(const std::string& name) { return name; }

bool identify(const std::string& path, file_identity& id) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

bool identify_stdout(file_identity& id) {
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

entry_kind kind_in(int folder, const std::string& name) {
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return entry_kind::none;
    return S_ISREG(st.st_mode) ? entry_kind::regular : entry_kind::other;
}

bool rename_in(int from_folder, const std::string& from, int to_folder, const std::string& to) {
    return renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0;
}

void remove_folder_in(int parent, const std::string& name, int folder) {
    // closedir closes the descriptor it was given, so the listing gets a duplicate and the
    // caller's `folder` stays open.
    const int listing = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (DIR* d = listing >= 0 ? fdopendir(listing) : nullptr) {
        // Only one level is emptied: unlinkat without AT_REMOVEDIR does not remove a subfolder,
        // and the folder then stays as well.
        while (const dirent* entry = readdir(d))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlinkat(folder, entry->d_name, 0);
        closedir(d);
    } else if (listing >= 0) {
        close(listing);
    }
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

void sync_folder(int folder) {
    // A folder held by a path descriptor cannot be synced itself.
    if (const int synced = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); synced >= 0) {
        fsync(synced);
        close(synced);
    }
}

void close_folder(int folder) { close(folder); }

bool folder_in_place(int folder, const std::string* path) {
    struct stat held {
    }, named{};
    // A removed folder can still be held open; its link count of 0 gives it away.
    if (fstat(folder, &held) != 0 || held.st_nlink == 0) return false;
    return !path || (stat(path->c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino);
}

}  // namespace quorvex::file_system
