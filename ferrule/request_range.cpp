// What a request says about the bytes it wants: a "Range" header or the "start" and "end"
// query parameters. Only a well-formed single range counts; several well-formed ranges are
// told apart (they are refused), and anything else is read as no range.
#include <limits>

#include "request_handler.h"
#include "string_utils.h"

namespace http::server {

namespace {

// A whole text of decimal digits, saturating at the largest 64-bit value, which lies past the
// end of any file: a huge start is a range past the end, a huge end reaches the file's end.
bool plain_number(const std::string& text, std::uint64_t& value) {
    if (text.empty()) return false;
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        value = (value > (max - digit) / 10) ? max : value * 10 + digit;
    }
    return true;
}

// One element of a byte range set: "first-last", "first-" or "-suffix".
bool parse_range_spec(const std::string& spec, byte_range& range) {
    const std::size_t dash = spec.find('-');
    if (dash == std::string::npos) return false;
    const std::string left = TrimString(spec.substr(0, dash));
    const std::string right = TrimString(spec.substr(dash + 1));
    byte_range r;
    r.found = true;
    r.from_header = true;
    if (left.empty()) {
        r.suffix = true;
        if (!plain_number(right, r.first)) return false;
    } else {
        if (!plain_number(left, r.first)) return false;
        r.has_last = !right.empty();
        if (r.has_last && !plain_number(right, r.last)) return false;
    }
    range = r;
    return true;
}

}  // namespace

request_handler::range_form request_handler::parse_range_header(const std::string& value,
                                                                byte_range& range) {
    const std::size_t eq = value.find('=');
    if (eq == std::string::npos || ToLower(TrimString(value.substr(0, eq))) != "bytes") {
        return range_ignored;
    }
    // Empty list elements are allowed between commas; every other one must be a range.
    std::size_t specs = 0;
    byte_range first;
    for (const std::string& element : SplitString(value.substr(eq + 1), ",")) {
        const std::string spec = TrimString(element);
        if (spec.empty()) continue;
        byte_range r;
        if (!parse_range_spec(spec, r)) return range_ignored;
        if (specs++ == 0) first = r;
    }
    if (specs == 0) return range_ignored;
    if (specs > 1) return range_several;
    range = first;
    return range_single;
}

bool request_handler::parse_query(const std::string& query, byte_range& range, bool& parse) {
    bool has_start = false;
    bool has_end = false;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    for (const std::string& item : SplitString(query, "&")) {
        const std::size_t eq = item.find('=');
        std::string name;
        std::string value;
        if (!url_decode(item.substr(0, eq), name)) return false;
        if (eq != std::string::npos && !url_decode(item.substr(eq + 1), value)) return false;
        if (name == "start") {
            if (eq == std::string::npos || !plain_number(value, start)) return false;
            has_start = true;
        } else if (name == "end") {
            if (eq == std::string::npos || !plain_number(value, end)) return false;
            has_end = true;
        } else if (name == "parse" && value == "true") {
            parse = true;
        }
    }
    if (has_start || has_end) {
        byte_range r;
        r.found = true;
        r.first = start;
        r.last = end;
        // An end of 0 asks for the rest of the file.
        r.has_last = end != 0;
        range = r;
    }
    return true;
}

}  // namespace http::server
