#include "ini_file_reader.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "file_utils.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "string_utils.h"

CIniFileReader::CIniFileReader(const std::string& path) {
    if (FileExists(path)) {
        path_ = path;
    } else {
        const std::string relative = platform::PathAppend(GetAppDirectory(), path);
        if (!path.empty() && FileExists(relative)) path_ = relative;
    }
    Load();
}

CIniFileReader::~CIniFileReader() = default;

void CIniFileReader::Load() {
    if (path_.empty()) return;
    // Read without waiting, and only a regular file of a settings file's size: a FIFO or a
    // device at the name would hold or flood the service as it starts.
    std::string text, error;
    if (!platform::IniReadFile(path_, text, error)) {
        std::fprintf(stderr, "Ferrule: %s is not read: %s\n", path_.c_str(), error.c_str());
        return;
    }
    std::istringstream in(text);
    std::string section;
    bool haveSection = false;
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = TrimString(raw);
        if (line.empty() || line[0] == '\'' || line[0] == '/' || line[0] == '\\') continue;
        if (line[0] == '[') {
            section = ToLower(line.substr(1, line.size() >= 2 ? line.size() - 2 : 0));
            haveSection = true;
            continue;
        }
        if (!haveSection) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = ToLower(TrimRight(line.substr(0, eq)));
        if (key.empty()) continue;
        values_.SetAt(section + "-" + key, TrimLeft(line.substr(eq + 1)));
    }
}

std::optional<std::string> CIniFileReader::GetString(const std::string& section,
                                                     const std::string& key) const {
    return values_.Lookup(ToLower(section + "-" + key));
}

int CIniFileReader::GetInt(const std::string& section, const std::string& key,
                           int defaultValue) const {
    const auto value = GetString(section, key);
    if (!value || value->empty()) return defaultValue;
    return std::atoi(value->c_str());
}
