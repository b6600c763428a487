#include <quorvex/files/file_system.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvex::file_system {

int open_to_read(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC); }

int64_t read_some(int fd, void* bytes, size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, bytes, size);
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

}  // namespace quorvex::file_system
