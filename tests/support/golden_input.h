// The input script the golden frames were recorded with, parsed as the
// headless backend reads it (QUORVEX_TEST_DATA names the tests' data folder).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "platform/headless/headless.h"
#include "read_file.h"

inline std::vector<headless::frame_input> golden_frames_input() {
    auto text = read_file(QUORVEX_TEST_DATA "/input.txt");
    std::vector<headless::frame_input> script;
    std::string error;
    EXPECT_TRUE(text && headless::parse_script(std::string(text->begin(), text->end()), script, error)) << error;
    return script;
}
