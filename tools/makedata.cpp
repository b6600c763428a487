// Makes the demo's palette file, basics.plt, in a folder. The shape file
// comes from `s3d sphere`.
#include <cstdio>
#include <filesystem>
#include <string>
#include <quorvex/files/file_system.h>
#include "datafiles.h"
#include "options.h"
#include "run.h"
#include "platform/program.h"

using namespace quorvex;
using namespace tools;

namespace {
const char* const usage =
    "usage: quorvex-makedata FOLDER\n"
    "Writes the demo's palette file FOLDER/basics.plt: index 0 black, six bands of 32\n"
    "shades of one hue each (indices 32 to 223), a grey ramp in the rest. An existing\n"
    "file is replaced only once the new one is complete.\n";
}  // namespace

int main(int given_count, char** given) {
    platform::program_arguments arguments(given_count, given);  // UTF-8 on every system
    const int argc = arguments.count();
    char** argv = arguments.values();
    start_run("quorvex-makedata");
    command_line line;
    // No options are known here, so a word starting with a dash is refused unless it is --help,
    // -h, a lone dash or comes after "--".
    const std::string refused = parse_command_line(argc, argv, 1, {}, 1, "folder", line);
    // Help has to be handled before positional[0] is read: it ends the parsing with an empty
    // refusal and the positionals uncounted.
    if (line.help) {
        return put_stdout(usage) ? 0 : 1;
    }
    if (!refused.empty()) {
        say(refused + " (see quorvex-makedata --help)");
        // Status 2 marks a wrong command line; failures of the work itself return 1.
        return 2;
    }
    const std::string& folder = line.positional[0];
    std::error_code ec;
    // The error_code form doesn't throw, and status follows links, so a link to a folder is
    // accepted.
    const auto kind = std::filesystem::status(quorvex::file_system::native_path(folder), ec).type();
    if (kind != std::filesystem::file_type::directory) {
        say(named(folder) + (kind == std::filesystem::file_type::not_found ? ": no such folder" : ": is not a folder"));
        return 1;
    }
    const std::string palette_path = folder + "/basics.plt";
    uint8_t bytes[palette_file_bytes];
    palette_to_bytes(make_demo_palette(), bytes);
    std::string error;
    // The palette is complete in memory before the file is touched.
    if (!write_file(palette_path, bytes, sizeof bytes, error)) {
        say(named(palette_path) + ": " + error);
        return 1;
    }
    return 0;
}
