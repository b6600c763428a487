// The command-line rules every tool follows: options are named words that
// take a fixed number of values (so a negative number is a value, never an
// option), each option at most once, unknown ones refused; the other words
// are the positionals, counted; "--help" or "-h" where an option may stand
// asks for the usage. Numbers are parsed whole and checked against their
// range. Every refusal is one line of text, for "TOOL: LINE".
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace tools {

struct known_option {
    const char* name;  // "--frames", "-o"
    int values;        // how many words follow it
};

struct command_line {
    bool help = false;
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>> option;
    bool has(const std::string& name) const { return option.count(name) != 0; }
    // The i-th value of an option that was given.
    const std::string& value(const std::string& name, size_t i = 0) const { return option.at(name).at(i); }
};

// Reads argv[first] ... argv[argc - 1]. Returns "" when the words follow the
// rules (or help was asked for, which stops the reading), else why not.
// `positionals` words are expected, each one a `noun` ("file", "folder").
std::string parse_command_line(int argc, char** argv, int first, const std::vector<known_option>& known,
                               size_t positionals, const char* noun, command_line& out);

// When the option was given, sets `value` from its i-th value: a whole
// decimal number from `low` to `high`, or a finite real number. Returns ""
// or why the value is refused; an option not given leaves `value` alone.
std::string whole_number(const command_line& line, const std::string& name, long low, long high, long& value,
                         size_t i = 0);
std::string real_number(const command_line& line, const std::string& name, float& value, size_t i = 0);

}  // namespace tools
