#include "save_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/own_folder.h"

namespace kvbt {

namespace {

// Why `relative` (a name below `saveFolder`) may not be opened for writing; empty when it may.
// Folders already found good are in `good`.
std::string NameRefusal(const std::string& saveFolder, const std::string& relative,
                        std::set<std::string>& good) {
    std::string below;
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        const bool last = end == relative.size();
        start = end + 1;
        if (part.empty() || part == "." || part == "..") return relative + ": not a plain name";
        below += (below.empty() ? "" : "/") + part;
        if (!last && good.count(below)) continue;
        const std::string path = saveFolder + "/" + below;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            // Not there yet: the engine makes it, where no one else can put anything first.
            return errno == ENOENT ? std::string() : path + ": " + std::strerror(errno);
        if (S_ISLNK(st.st_mode)) return path + " is a link";
        if (st.st_uid != ::geteuid()) return path + " belongs to another user";
        if (last) return S_ISREG(st.st_mode) ? std::string() : path + " is not a regular file";
        if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
        if (platform::OthersCanWrite(st, platform::OwnFolderRule::OwnerOnly))
            return path + " can be changed by other users";
        good.insert(below);
    }
    return {};
}

std::string Hex(const lt::sha1_hash& hash) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char byte : hash) {
        text += digits[(static_cast<unsigned char>(byte) >> 4) & 0xF];
        text += digits[static_cast<unsigned char>(byte) & 0xF];
    }
    return text;
}

}  // namespace

std::string SaveRefusal(const lt::file_storage& files, const std::string& saveFolder,
                        const lt::sha1_hash& infoHash) {
    std::string why;
    if (!platform::IsOwnFolder(saveFolder, platform::OwnFolderRule::OwnerOnly, &why))
        return "the save folder is refused: " + why;
    std::string folder = saveFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::set<std::string> good;
    for (const lt::file_index_t file : files.file_range()) {
        // Pad files are never written; a torrent's own links are made by the engine.
        if (files.pad_file_at(file) || (files.file_flags(file) & lt::file_storage::flag_symlink))
            continue;
        why = NameRefusal(folder, files.file_path(file), good);
        if (!why.empty()) return why;
    }
    // Where libtorrent keeps the pieces of files it was told to skip.
    return NameRefusal(folder, "." + Hex(infoHash) + ".parts", good);
}

}  // namespace kvbt
