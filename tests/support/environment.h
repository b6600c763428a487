// setenv and unsetenv for the tests on Windows, whose C library changes its
// environment by _putenv_s (an empty value there removes the name).
#pragma once
#include <cstdlib>

#ifdef _WIN32
inline int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif
