// What the operating system tells about the running program.
#pragma once
#include <string>

// The folder that holds the running program, or empty when it cannot be told.
std::string executable_folder();
