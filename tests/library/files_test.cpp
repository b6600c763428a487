// The library's whole-file writer by the output rules (the full table of
// path kinds is tests/tools/output_rules.sh), and its failures in last_error().
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <quorvex/error.h>
#include <quorvex/files/bounded_read.h>
#include <quorvex/files/files.h>
#include "read_file.h"
#include "temp_folder.h"

using namespace quorvex;

namespace {
const uint8_t bytes[] = {'n', 'e', 'w'};
const std::vector<uint8_t> written(bytes, bytes + 3);
}  // namespace

TEST(WriteFileAtomically, KeepsModeLinkAndNameLength) {
#ifdef _WIN32
    GTEST_SKIP() << "no permission bits nor symlinks to keep (tests/windows/ holds the Windows output rules)";
#else
    scoped_temp_folder folder("files_test");
    const std::string priv = (folder.path / "private").string();
    std::ofstream(priv) << "old";
    chmod(priv.c_str(), 0600);
    // The names an older writer took for its temporaries are no hindrance.
    for (int n = 0; n < 100; ++n) std::ofstream(priv + ".tmp" + std::to_string(n)) << "taken";
    ASSERT_TRUE(write_file_atomically(priv.c_str(), bytes, sizeof bytes));
    struct stat st {};
    ASSERT_EQ(stat(priv.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(*read_file(priv.c_str()), written);

    const std::string link = (folder.path / "link").string();
    std::filesystem::create_symlink("private", link);
    ASSERT_TRUE(write_file_atomically(link.c_str(), bytes, 2));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_file(priv.c_str())->size(), 2u);

    // A name of 255 bytes leaves no room for a suffix on it.
    const std::string longest = (folder.path / std::string(255, 'n')).string();
    ASSERT_TRUE(write_file_atomically(longest.c_str(), bytes, sizeof bytes));
    EXPECT_EQ(*read_file(longest.c_str()), written);
#endif
}

TEST(WriteFileAtomically, FailureSaysWhyInLastError) {
    scoped_temp_folder folder("files_test_fail");
    clear_error();
    const std::string path = (folder.path / "missing" / "out").string();
    EXPECT_FALSE(write_file_atomically(path.c_str(), bytes, sizeof bytes));
    EXPECT_EQ(last_error().file, path);
    EXPECT_EQ(last_error().message, "cannot write file: No such file or directory");
    EXPECT_FALSE(write_file_atomically(folder.path.string().c_str(), bytes, sizeof bytes));
    EXPECT_EQ(last_error().message, "cannot write file: Is a directory");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));
}

// Text from outside in a message line and in JSON: control characters
// (C0, DEL, C1) and bytes that are not UTF-8 can neither end the line nor
// reach a terminal; well-formed UTF-8 stays as it is; JSON is valid UTF-8
// and keeps the bytes (\udcXX for a byte that is not UTF-8).
TEST(OutsideText, ShownOnOneLineAndAsJson) {
    const struct {
        std::string text, shown, json;
    } cases[] = {
        {"plain name.s3d", "plain name.s3d", "\"plain name.s3d\""},
        {"a\nb", "a\\x0Ab", "\"a\\u000ab\""},
        {std::string("x\0y", 3), "x\\x00y", "\"x\\u0000y\""},
        {"\x1b[2J", "\\x1B[2J", "\"\\u001b[2J\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82\""},
        {"\xc2\x9b"
         "1m",
         "\\xC2\\x9B1m", "\"\\u009b1m\""},                                 // C1 CSI, as UTF-8
        {"bad\xff\xfe", "bad\\xFF\\xFE", "\"bad\\udcff\\udcfe\""},         // not UTF-8 at all
        {"\xc0\xaf", "\\xC0\\xAF", "\"\\udcc0\\udcaf\""},                  // an overlong '/'
        {"\xed\xa0\x80", "\\xED\\xA0\\x80", "\"\\udced\\udca0\\udc80\""},  // a surrogate
        {"cut \xe2\x82", "cut \\xE2\\x82", "\"cut \\udce2\\udc82\""},
        {"q\"b\\", "q\"b\\", "\"q\\\"b\\\\\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.text), c.shown) << c.shown;
        EXPECT_EQ(shown(shown(c.text)), c.shown) << "shown text is shown unchanged";
        EXPECT_EQ(json_string(c.text), c.json) << c.shown;
    }
}
