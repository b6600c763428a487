// The writer on Windows, by the rules of output_file.h: a device or a pipe
// (NUL, CON, a named pipe) or "-" is written in place as a stream; a file
// is written in binary to a temporary beside it, flushed to the disk and
// moved over it (MoveFileExW, replacing) only once whole. A read-only file
// is refused, as a file without write permission is elsewhere. Names are
// UTF-8, with '/' or '\' between folders.
#include <quorvex/files/output_file.h>

#include <quorvex/files/file_system.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace quorvex {

using file_system::errno_of;
using file_system::wide;

namespace {

std::string reason(int code) { return std::string("cannot write file: ") + std::strerror(code); }

// The name's folder part, ending in its separator ("" for a bare name,
// "C:" for a name on a drive's current folder).
std::string folder_part(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    if (separator != std::string::npos) return path.substr(0, separator + 1);
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return "";
}

struct destination {
    enum kind_t { new_file, regular, stream } kind = new_file;
    bool read_only = false;
};

// What the name is, errno on failure.
bool resolve(const std::string& path, destination& out) {
    const std::wstring name = wide(path);
    const HANDLE h = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) {
            out.kind = destination::new_file;
            return true;
        }
        errno = errno_of(code);
        return false;
    }
    const DWORD type = GetFileType(h);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool described = type == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (type != FILE_TYPE_DISK) {
        out.kind = destination::stream;
        return true;
    }
    if (!described) {
        errno = EIO;
        return false;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EISDIR;
        return false;
    }
    out.kind = destination::regular;
    out.read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return true;
}

bool may_write(const destination& d) {
    if (d.read_only) {
        errno = EACCES;
        return false;
    }
    return true;
}

// A new file, opened with delete shared, so that a console event's handler
// can remove it while it is still being written.
int new_file(const std::string& path) {
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        DeleteFileW(wide(path).c_str());
        errno = EMFILE;
    }
    return fd;
}

// A short name of our own not taken in the folder (a path ending in its
// separator, or ""): made(path) makes it, -1 with errno EEXIST when taken.
template <class Make> int make_unique(const std::string& folder, std::string& name, Make made) {
    static std::mt19937_64 draws{std::random_device{}() ^ uint64_t(GetCurrentProcessId()) << 32 ^ GetTickCount64()};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + ".qv";
        uint64_t draw = draws();
        for (int i = 0; i < 6; ++i, draw /= 36) name += digits[draw % 36];
        const int fd = made(name);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool output_file::open(const std::string& path, std::string& error) {
    abandon();
    path_ = path;
    written_ = handed_ = writes_ = 0;
    if (path == "-") {
        fd_ = _dup(1);
        if (fd_ < 0) return failed(errno, error);
        _setmode(fd_, _O_BINARY);
        stream_ = true;
        return true;
    }
    destination d;
    if (!resolve(path, d) || !may_write(d)) return failed(errno, error);
    if (d.kind == destination::stream) {
        fd_ = _wopen(wide(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
        if (fd_ < 0) return failed(errno, error);
        stream_ = true;
        return true;
    }
    std::string temp;
    fd_ = make_unique(folder_part(path), temp, new_file);
    if (fd_ < 0) return failed(errno, error);
    temp_ = temp;
    target_ = path;
    stream_ = false;
    return true;
}

bool output_file::open_in_place(const std::string& path, std::string& error) {
    abandon();
    path_ = path;
    written_ = handed_ = writes_ = 0;
    destination d;
    if (path == "-" || !resolve(path, d) || d.kind == destination::stream) return open(path, error);
    if (!may_write(d)) return failed(errno, error);
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed(errno_of(GetLastError()), error);
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) {
        CloseHandle(h);
        return failed(EMFILE, error);
    }
    stream_ = true;
    return true;
}

bool output_file::open_new_in(int folder, const std::string& name, int, std::string& error) {
    abandon();
    path_ = name;
    written_ = handed_ = writes_ = 0;
    stream_ = false;
    fd_ = new_file(file_system::path_in(folder, name));
    if (fd_ < 0) return failed(errno, error);
    folder_ = folder;
    own_folder_ = false;
    temp_ = name;
    return true;
}

bool output_file::write(const void* bytes, size_t size, std::string& error) {
    if (fd_ < 0) {
        error = reason(EBADF);
        return false;
    }
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const unsigned chunk = unsigned(size < (size_t(1) << 30) ? size : size_t(1) << 30);
        const int done = _write(fd_, p, chunk);
        if (done < 0) return failed(errno, error);
        if (done == 0) return failed(ENOSPC, error);
        p += done;
        size -= size_t(done);
        written_ += uint64_t(done);
    }
    return true;
}

bool output_file::finish(std::string& error) {
    if (fd_ < 0) {
        error = reason(EBADF);
        return false;
    }
    if (!stream_ && _commit(fd_) != 0) return failed(errno, error);
    const int fd = fd_;
    fd_ = -1;
    if (_close(fd) != 0) return failed(errno, error);
    if (!own_folder_) {
        // The caller's from here on.
        temp_.clear();
        folder_ = -1;
        own_folder_ = true;
    }
    return true;
}

bool output_file::place(std::string& error) {
    if (stream_ || temp_.empty()) return true;
    if (!MoveFileExW(wide(temp_).c_str(), wide(target_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failed(errno_of(GetLastError()), error);
    temp_.clear();
    return true;
}

void output_file::abandon() {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
    if (!temp_.empty()) DeleteFileW(wide(file_system::path_in(folder_, temp_)).c_str());
    temp_.clear();
    if (folder_ >= 0 && own_folder_) file_system::close_folder(folder_);
    folder_ = -1;
    own_folder_ = true;
}

int make_temporary(int folder, std::string& name, bool as_folder) {
    std::string path;
    const int made = make_unique(file_system::path_in(folder, ""), path, [as_folder](const std::string& p) {
        if (!as_folder) return new_file(p);
        if (!CreateDirectoryW(wide(p).c_str(), nullptr)) {
            errno = errno_of(GetLastError());
            return -1;
        }
        const int held = file_system::hold_folder(p);
        if (held < 0) RemoveDirectoryW(wide(p).c_str());
        return held;
    });
    name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    return made;
}

int open_folder(const std::string& path) { return file_system::hold_folder(path); }

bool check_output(const std::string& path, std::string& error) {
    if (path == "-") return true;
    destination d;
    if (!resolve(path, d) || !may_write(d)) {
        error = reason(errno);
        return false;
    }
    return true;
}

}  // namespace quorvex
