#include "request_handler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "log.h"
#include "mime_types.h"
#include "reply.h"
#include "request.h"

namespace http::server {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The host part of a Host header value: "[v6]" with its brackets, or the name before the
// port; empty when the value is malformed.
std::string host_of(const std::string& value) {
    std::string host = lower(value);
    std::size_t end = host.size();
    if (!host.empty() && host[0] == '[') {
        end = host.find(']');
        if (end == std::string::npos) return std::string();
        ++end;
    } else {
        end = host.find(':');
        if (end == std::string::npos) end = host.size();
    }
    const std::string port = host.substr(end);
    if (!port.empty() &&
        (port[0] != ':' || port.find_first_not_of("0123456789", 1) != std::string::npos)) {
        return std::string();
    }
    return host.substr(0, end);
}

// Only the player on this machine may ask: a page elsewhere that makes a browser send a
// request here names its own host.
bool is_loopback_host(const request& req) {
    for (const header& h : req.headers) {
        if (lower(h.name) != "host") continue;
        const std::string host = host_of(h.value);
        return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
    }
    return false;
}

// Settings, the log and the stream cache live beside the served files but are private.
bool is_private_path(const std::string& path) {
    std::size_t begin = 1;
    const std::size_t slash = path.find('/', begin);
    const std::string first =
        lower(path.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin));
    if (slash != std::string::npos && (first == "ini" || first == "mediadata")) return true;
    const std::string name = lower(path.substr(path.rfind('/') + 1));
    return name == "d2izedavi.log";
}

}  // namespace

bool byte_range::resolve(std::uint64_t size, std::uint64_t& begin, std::uint64_t& end) const {
    if (from_header && suffix) {
        if (first == 0 || size == 0) return false;
        begin = first >= size ? 0 : size - first;
        end = size;
        return true;
    }
    begin = first;
    if (from_header) {
        if (has_last && last < first) return false;
        end = (has_last && last < size) ? last + 1 : size;
    } else {
        end = (has_last && last < size) ? last : size;
    }
    return begin < end;
}

request_handler::request_handler(const std::string& doc_root) : doc_root_(doc_root) {}

bool request_handler::url_decode(const std::string& in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%') {
            if (i + 3 > in.size()) return false;
            const int high = hex_value(in[i + 1]);
            const int low = hex_value(in[i + 2]);
            if (high < 0) return false;
            // A single hexadecimal digit followed by something else still counts as one.
            out += static_cast<char>(low < 0 ? high : high * 16 + low);
            i += 2;
        } else if (in[i] == '+') {
            out += ' ';
        } else {
            out += in[i];
        }
    }
    return true;
}

void request_handler::handle_request(const request& req, reply& rep, request_target& target) {
    WriteLog(FormatLogTimestamp()).WriteLog(req.uri).WriteLog(LogText::kLineEnd);

    // Several Range headers read as one list, as HTTP joins repeated headers; the unit of a
    // second header then stands inside the list, which makes the whole of it malformed.
    const range_form form = read_range_headers(req, target.range);

    // The query is split off before decoding, so that an escaped '?' stays in a file name.
    const std::size_t query_pos = req.uri.find('?');
    std::string path;
    if (!url_decode(req.uri.substr(0, query_pos), path)) {
        rep = reply::stock_reply(reply::bad_request);
        return;
    }
    // A NUL would end the name that the file system sees: "/a%00.mp4" would open "/a".
    if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos ||
        path.find('\0') != std::string::npos) {
        rep = reply::stock_reply(reply::bad_request);
        return;
    }
    byte_range query_range;
    bool parse = false;
    if (query_pos != std::string::npos &&
        !parse_query(req.uri.substr(query_pos + 1), query_range, parse)) {
        rep = reply::stock_reply(reply::bad_request);
        return;
    }
    if (!target.range.found) target.range = query_range;

    // Only a plain file may name a folder; a stream path ending in '/' is Base64.
    if (!target.range.found && !parse && form != range_several && path.back() == '/') {
        path += "index.html";
    }

    const std::size_t last_slash = path.find_last_of('/');
    const std::size_t last_dot = path.find_last_of('.');
    target.extension.clear();
    if (last_dot != std::string::npos && last_dot > last_slash) {
        target.extension = path.substr(last_dot + 1);
    }
    target.path = path;

    if (form == range_several || target.range.found) {
        if (!is_loopback_host(req)) {
            rep = reply::stock_reply(reply::forbidden);
            return;
        }
        if (form == range_several) {
            // No multipart reply is served; answering the first range alone would hand the
            // client less than it asked for as if it were all.
            rep = reply::stock_reply(reply::range_not_satisfiable);
            return;
        }
        target.kind = kind_stream;
    } else if (parse) {
        // Nothing of the system sends such a request; it is answered plainly.
        target.kind = kind_parse;
        rep = reply::stock_reply(reply::not_found);
    } else {
        target.kind = kind_file;
        serve_file(req, rep, target);
    }
}

request_handler::range_form request_handler::read_range_headers(const request& req,
                                                                byte_range& range) {
    std::string value;
    bool any = false;
    for (const header& h : req.headers) {
        if (lower(h.name) != "range") continue;
        if (any) value += ',';
        value += h.value;
        any = true;
    }
    return any ? parse_range_header(value, range) : range_ignored;
}

void request_handler::serve_file(const request& req, reply& rep, request_target& target) {
    if (!is_loopback_host(req) || is_private_path(target.path)) {
        rep = reply::stock_reply(reply::forbidden);
        return;
    }
    // Resolve links so that nothing outside the service's folder is handed out.
    const std::string full_path = doc_root_ + target.path;
    char resolved[PATH_MAX];
    char root[PATH_MAX];
    struct stat st;
    if (::realpath(full_path.c_str(), resolved) == nullptr ||
        ::realpath(doc_root_.c_str(), root) == nullptr || ::stat(resolved, &st) != 0 ||
        !S_ISREG(st.st_mode)) {
        rep = reply::stock_reply(reply::not_found);
        return;
    }
    const std::string inside(resolved);
    std::string prefix(root);
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    if (inside.compare(0, prefix.size(), prefix) != 0 ||
        is_private_path("/" + inside.substr(prefix.size())) ||
        ::access(inside.c_str(), R_OK) != 0) {
        rep = reply::stock_reply(reply::not_found);
        return;
    }

    rep.status = reply::ok;
    rep.content.clear();
    rep.headers.resize(3);
    rep.headers[0].name = "Content-Length";
    rep.headers[0].value = std::to_string(st.st_size);
    rep.headers[1].name = "Content-Type";
    rep.headers[1].value = mime_types::extension_to_type(target.extension);
    rep.headers[2].name = "Accept-Ranges";
    rep.headers[2].value = "bytes";
    target.file = inside;
    target.file_size = static_cast<std::uint64_t>(st.st_size);
}

}  // namespace http::server
