/*
 * Gives Windows the behaviour that callers expect of POSIX descriptors and errno. Names go from
 * UTF-8 to wide characters before each system call that takes one. Two tables, each under its own
 * mutex, make up for what the C library lacks: `folders` marks descriptors that stand for a folder
 * opened as a file, and `held` maps the numbers given by hold_folder to a handle and a path.
 * Operations within a held folder go by its path, while the handle serves folder_in_place to tell
 * whether that path still leads to the same folder.
 */
#include <quorvex/files/file_system.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <set>

namespace quorvex::file_system {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The first call only measures and the second converts. The length is passed explicitly, so no
    // terminator is counted; a conversion that fails gives an empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Several Windows codes share one errno value, and a code not listed becomes EIO, so an unknown
// failure is still a failure.
int errno_of(unsigned long windows_error) {
    switch (windows_error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY: return EINVAL;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA: return EPIPE;
        default: return EIO;
    }
}

namespace {
// A folder opens as on POSIX systems, and then fails to be read: it stands
// for the null device here, and these descriptors are the folders.
std::mutex folders_lock;
// Filled by open_to_read and emptied by close_file; a descriptor left here after closing would
// make a later file with the same number look like a folder.
std::set<int> folders;

bool is_folder_descriptor(int fd) {
    std::lock_guard<std::mutex> hold(folders_lock);
    return folders.count(fd) != 0;
}
}  // namespace

int open_to_read(const std::string& path) {
    const std::wstring name = wide(path);
    const int fd = _wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    // _wopen refuses a folder with EACCES, as it does a file that may not be read, so only that
    // error is looked into further. When the name is no folder, the -1 and its errno go back
    // unchanged.
    if (fd >= 0 || errno != EACCES) return fd;
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return fd;
    // The null device yields a real descriptor that close_file can close. If it is 3, read_some(3)
    // finds it in `folders` and fails with EISDIR, as a read on POSIX would.
    const int folder = _wopen(L"NUL", _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (folder >= 0) {
        std::lock_guard<std::mutex> hold(folders_lock);
        folders.insert(folder);
    }
    return folder;
}

int64_t read_some(int fd, void* bytes, size_t size) {
    if (is_folder_descriptor(fd)) {
        errno = EISDIR;
        return -1;
    }
    // _read takes an unsigned count of at most INT_MAX and returns an int. A larger request is
    // shortened, which callers must expect of any read.
    return _read(fd, bytes, unsigned(size < size_t(INT_MAX) ? size : size_t(INT_MAX)));
}

void close_file(int fd) {
    {
        // The mark goes before the descriptor is closed: once closed, its number may be given to
        // another thread's open_to_read, whose own mark would then be erased.
        std::lock_guard<std::mutex> hold(folders_lock);
        folders.erase(fd);
    }
    _close(fd);
}

// A narrow string would be taken in the system's code page rather than as UTF-8.
std::filesystem::path native_path(const std::string& name) { return std::filesystem::path(wide(name)); }

namespace {
// The volume's serial number and the file's index: Windows' device and inode.
bool identify_handle(HANDLE h, file_identity& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return false;
    // The high half is widened before the shift: high 1 and low 2 give 0x100000002.
    id = {info.dwVolumeSerialNumber, uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    return true;
}
}  // namespace

bool identify(const std::string& path, file_identity& id) {
    // Access 0 asks only for the file's attributes, so no right to read it is needed. Without
    // FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened.
    const HANDLE h = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool known = identify_handle(h, id);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return known;
}

bool identify_stdout(file_identity& id) {
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    // The handle is null when the process has no standard output; consoles and pipes are ruled out
    // by the file type.
    return h && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK && identify_handle(h, id);
}

// ---- Held folders. Windows has no descriptors of folders to name files
// by: a held folder is a handle to it (so that it is told apart from one
// put at its path later) and its path, under a number of its own.
namespace {
struct held_folder {
    std::string path;
    HANDLE handle;
};
std::mutex held_lock;
std::map<int, held_folder> held;
// Guarded by held_lock and only ever counted up, so the number of a closed folder finds nothing
// rather than another folder.
int next_held = 1 << 24;  // apart from the C library's descriptors

// Copies the entry so that callers work without the lock. The handle in the copy still belongs to
// `held` and lasts only until close_folder.
bool held_of(int folder, held_folder& out) {
    std::lock_guard<std::mutex> hold(held_lock);
    const auto found = held.find(folder);
    if (found == held.end()) return false;
    out = found->second;
    return true;
}
}  // namespace

int hold_folder(const std::string& path) {
    // FILE_SHARE_DELETE lets others rename or remove the folder while it is held, which
    // folder_in_place can then notice.
    const HANDLE h = CreateFileW(wide(path).c_str(), FILE_LIST_DIRECTORY,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // The open above succeeds for a plain file too, so the attributes decide.
    if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        errno = ENOTDIR;
        return -1;
    }
    std::lock_guard<std::mutex> hold(held_lock);
    held[next_held] = {path, h};
    return next_held++;
}

std::string path_in(int folder, const std::string& name) {
    held_folder f;
    if (!held_of(folder, f)) return name;
    // Adds a separator only where one is needed: "C:\" and "a" give "C:\a", and "C:\d" and "a"
    // give "C:\d\a".
    if (f.path.empty() || f.path.back() == '/' || f.path.back() == '\\') return f.path + name;
    return f.path + "\\" + name;
}

entry_kind kind_in(int folder, const std::string& name) {
    const DWORD attributes = GetFileAttributesW(wide(path_in(folder, name)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return entry_kind::none;
    // The attributes are those of a link itself, not of its target, so a link counts as `other`,
    // as on POSIX.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return entry_kind::other;
    return entry_kind::regular;
}

bool rename_in(int from_folder, const std::string& from, int to_folder, const std::string& to) {
    // Without the replace flag an existing `to` would make the move fail, unlike renameat.
    if (MoveFileExW(wide(path_in(from_folder, from)).c_str(), wide(path_in(to_folder, to)).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = errno_of(GetLastError());
    return false;
}

void remove_folder_in(int parent, const std::string& name, int) {
    const std::string folder = path_in(parent, name);
    WIN32_FIND_DATAW entry{};
    const HANDLE listing = FindFirstFileW(wide(folder + "\\*").c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring file = entry.cFileName;
            // Subfolders are not deleted by DeleteFileW, and RemoveDirectoryW then leaves the
            // folder, as it takes only an empty one.
            if (file != L"." && file != L"..") DeleteFileW((wide(folder) + L"\\" + file).c_str());
        } while (FindNextFileW(listing, &entry));
        FindClose(listing);
    }
    RemoveDirectoryW(wide(folder).c_str());
}

// Windows writes a folder's entries through by itself (NTFS logs them):
// there is nothing to hand over.
void sync_folder(int) {}

void close_folder(int folder) {
    std::lock_guard<std::mutex> hold(held_lock);
    const auto found = held.find(folder);
    // An unknown or already closed number is ignored.
    if (found == held.end()) return;
    CloseHandle(found->second.handle);
    held.erase(found);
}

bool folder_in_place(int folder, const std::string* path) {
    held_folder f;
    file_identity now, then;
    if (!held_of(folder, f) || !identify_handle(f.handle, then)) return false;
    // Without a path given, the one the folder was opened by is looked up again; a new folder put
    // there has another file index and does not match.
    return identify(path ? *path : f.path, now) && now == then;
}

}  // namespace quorvex::file_system
