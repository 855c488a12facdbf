#include "file_write.h"

#include <fstream>
#include <sstream>

#include "platform/ini_file.h"

namespace kvbt {

bool WriteFileReplacing(const std::string& path, const std::string& content) {
    // Synced before the rename, so a crash leaves the old record or the new one; a new file is
    // readable by the user alone.
    return !path.empty() && platform::WriteFileAtomically(path, content);
}

bool ReadWholeFile(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    content = text.str();
    return true;
}

}  // namespace kvbt
