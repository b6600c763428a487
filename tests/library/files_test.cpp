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
