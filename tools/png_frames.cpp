#include "png_frames.h"

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>
#include "files/output_file.h"
#include "png_writer.h"

std::string png_frames::frame_name(long n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05ld.png", n);
    return name;
}

bool png_frames::open(const std::string& folder, std::string& error) {
    abandon();
    std::string pattern = folder + "/.qvXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        error = std::string("cannot write file: ") + std::strerror(errno);
        return false;
    }
    folder_ = folder;
    stage_ = name.data();
    return true;
}

bool png_frames::add(long n, const uint8_t* frame, const palettetype& colours, int scale, std::string& error) {
    return write_frame_png(stage_ + "/" + frame_name(n), frame, colours, scale, true, error);
}

bool png_frames::commit(long count, std::string& error) {
    for (long n = 0; n < count; ++n)
        if (!check_output(folder_ + "/" + frame_name(n), error)) {
            error = folder_ + "/" + frame_name(n) + ": " + error;
            return false;
        }
    for (long n = 0; n < count; ++n)
        if (!install_output(stage_ + "/" + frame_name(n), folder_ + "/" + frame_name(n), error)) {
            error = folder_ + "/" + frame_name(n) + ": " + error;
            return false;
        }
    abandon();
    return true;
}

void png_frames::abandon() {
    if (stage_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(stage_, ec);
    stage_.clear();
}
