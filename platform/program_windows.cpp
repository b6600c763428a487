/*
 * Finds the program's folder and its arguments through the wide Windows calls, and hands both on
 * as UTF-8.
 */
#include "platform/program.h"

#include <windows.h>
#include <shellapi.h>

#include <quorvex/files/file_system.h>

using quorvex::file_system::utf8;

std::string executable_folder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (got == 0) return {};
        // A name that does not fit is cut short and fills the buffer, so only a smaller result is
        // whole; otherwise the buffer doubles, from 260 to 520 and on.
        if (got < name.size()) {
            name.resize(got);
            break;
        }
        if (name.size() >= 32768) return {};  // the longest name Windows has
        name.resize(name.size() * 2);
    }
    const size_t separator = name.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::string() : utf8(name.substr(0, separator));
}

namespace platform {

program_arguments::program_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide && count == argc) {
        for (int i = 0; i < count; ++i) words_.push_back(utf8(wide[i]));
    } else {
        words_.assign(argv, argv + argc);  // the C library's reading, should the two disagree
    }
    // words_ holds its own UTF-8 copies by now.
    if (wide) LocalFree(wide);
    // Taken after the last push_back, which could move the strings.
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
}

}  // namespace platform
