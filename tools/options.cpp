/*
 * Sorts the command line's words into options and positionals, then turns option values into
 * checked numbers. parse_command_line fills a command_line, which whole_number and real_number
 * read afterwards by option name. Refusals come back as text and an empty string means success, so
 * callers look at help and the refusal before using the results.
 */
#include "options.h"

#include <charconv>
#include <cmath>

#include <quorvex/files/bounded_read.h>

#include "platform/whole_number.h"

namespace tools {


std::string parse_command_line(int argc, char** argv, int first, const std::vector<known_option>& known,
                               size_t positionals, const char* noun, command_line& out) {
    bool options_ended = false;
    for (int i = first; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--" && !options_ended) {
            options_ended = true;
            continue;
        }
        // A lone "-" and an empty word are positionals too, and after "--" so is everything else.
        if (options_ended || word.size() < 2 || word[0] != '-') {
            out.positional.push_back(word);
            continue;
        }
        if (word == "--help" || word == "-h") {
            out.help = true;
            // Returns before the positionals are counted, so help works without them. A mistake
            // earlier on the line is still reported instead.
            return "";
        }
        const known_option* match = nullptr;
        for (const known_option& k : known)
            if (word == k.name) match = &k;
        if (!match) return "unknown option \"" + quorvex::shown(word) + "\"";
        if (out.has(word)) return word + " given twice";
        // "--" ends the options: it is never a value.
        int given = 0;
        while (given < match->values && i + 1 + given < argc && std::string(argv[i + 1 + given]) != "--") ++given;
        // Only "--" or the end of the line cuts the values short; other dash words are taken, so
        // "-5" can be a value.
        if (given < match->values)
            return word + " needs " + std::to_string(match->values) + (match->values == 1 ? " value" : " values");
        // The entry is made even for an option without values, which is what has() looks for.
        std::vector<std::string>& values = out.option[word];
        for (int v = 0; v < match->values; ++v) {
            values.push_back(argv[++i]);
            if (values.back().empty()) return word + ": empty value";
        }
    }
    const size_t got = out.positional.size();
    if (got == positionals) return "";
    if (positionals == 0) return "unexpected argument \"" + quorvex::shown(out.positional[0]) + "\"";
    return "expected " + std::to_string(positionals) + " " + noun + (positionals == 1 ? "" : "s") + ", got " +
           std::to_string(got);
}

std::string whole_number(const command_line& line, const std::string& name, long low, long high, long& value,
                         size_t i) {
    // This test comes first because value() throws for an option that wasn't given.
    if (!line.has(name)) return "";
    const std::string& given = line.value(name, i);
    const std::string text = quorvex::shown(given);
    if (const auto parsed = platform::whole_number_within(given, low, high)) {
        value = *parsed;
        return "";
    }
    const char* begin = given.data();
    const char* end = begin + text.size();
    long whole = 0;
    auto [stop, ec] = std::from_chars(begin, end, whole);
    const std::string range = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    // A number past the range, however it is written (20 digits, 1e400),
    // is out of range; any other word is no whole number.
    double real = 0;
    auto [real_stop, real_ec] = std::from_chars(begin, end, real);
    // "1e400" overflows a double and, with a high of 100, "1e3" reads as 1000: both are out of
    // range. "1.5" lies inside the range and "5x" isn't read to its end, so they are no whole
    // numbers.
    const bool too_far = (stop == end && (ec == std::errc::result_out_of_range || ec == std::errc())) ||
                         (real_stop == end &&
                          (real_ec == std::errc::result_out_of_range ||
                           (real_ec == std::errc() && (real < double(low) || real > double(high)))));
    if (too_far) return name + ": \"" + text + "\" is out of range (" + range + ")";
    return name + ": \"" + text + "\" is not " + range;
}

std::string real_number(const command_line& line, const std::string& name, float& value, size_t i) {
    if (!line.has(name)) return "";
    const std::string& given = line.value(name, i);
    const std::string text = quorvex::shown(given);
    float parsed = 0;
    const char* begin = given.data();
    const char* end = begin + text.size();
    auto [stop, ec] = std::from_chars(begin, end, parsed);
    if (ec == std::errc::result_out_of_range && stop == end)
        return name + ": \"" + text + "\" is out of range for a 32-bit float";
    // from_chars accepts "inf" and "nan" and stops early at "1.5x", so success alone is not
    // enough.
    if (ec != std::errc() || stop != end || !std::isfinite(parsed))
        return name + ": \"" + text + "\" is not a finite number";
    value = parsed;
    return "";
}

}  // namespace tools
