#include "platform/user_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "file_lock.h"
#include "platform/own_folder.h"
#include "platform/paths.h"
#include "platform/write_all.h"

namespace platform {
namespace {

// Names of the install folder that stand for per-user state, and where each user keeps it.
struct UserPlace {
    const char* installName;
    std::string (*base)();
    const char* userName;  // below <base>/orvane; empty: that folder itself
};

const UserPlace kUserPlaces[] = {
    {"../data", UserDataDir, ""},
    {"../cfg", UserConfigDir, ""},
    {"ini", UserConfigDir, ""},
    {"MediaData", UserCacheDir, "MediaData"},
    {"D2IZedavi.log", UserStateDir, "D2IZedavi.log"},
    {"debug.log", UserStateDir, "debug.log"},
    {"dmp", UserStateDir, "dmp"},
};

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The rest of `name` after `prefix` ("" or "/..."), compared as Windows names are, without
// regard to case; false when `name` does not lie at or below `prefix`.
bool RestAfter(const std::string& name, const std::string& prefix, std::string& rest) {
    if (name.size() < prefix.size() || Lower(name.substr(0, prefix.size())) != Lower(prefix))
        return false;
    rest = name.substr(prefix.size());
    return rest.empty() || rest[0] == '/';
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// Makes `target` a copy of `source` unless it exists by then: the copy is written aside and
// linked in, which fails rather than replace a file another process made meanwhile.
void CopyIfMissing(const std::string& source, const std::string& target) {
    std::string content;
    if (!ReadWholeFile(source, content)) return;
    std::string aside = FolderOf(target) + "/.seed-XXXXXX";
    const int fd = ::mkstemp(aside.data());
    if (fd < 0) return;
    const bool written = WriteAll(fd, content);
    const bool complete = ::close(fd) == 0 && written;
    if (complete) (void)::link(aside.c_str(), target.c_str());
    ::unlink(aside.c_str());
}

// Where the user keeps `name`: the path and the folder of the user's that holds it
// (<base>/orvane). `ours` is false for a name that belongs to the install folder; both paths
// are empty then, and also when the user has no folder of that kind.
struct Place {
    bool ours = false;
    std::string path;
    std::string root;
};

Place UserPlaceOf(const std::string& name) {
    const std::string relative = PathAppend("", name);
    if (relative.empty() || relative[0] == '/') return {};
    for (const UserPlace& place : kUserPlaces) {
        std::string rest;
        if (!RestAfter(relative, place.installName, rest)) continue;
        const std::string base = place.base();
        if (base.empty()) return {true, {}, {}};
        const std::string root = base + "/orvane";
        return {true, *place.userName ? root + "/" + place.userName + rest : root + rest, root};
    }
    return {};
}

// Whether the user's folder `root` may hold the user's files: it is the user's own (another
// user could otherwise read them or put files of their own in their place). A refusal is said
// once on stderr.
bool UsableRoot(const std::string& root, bool make) {
    std::string why;
    const bool usable = make ? MakeOwnFolder(root, OwnFolderRule::OwnerAndGroup, true, &why)
                             : IsOwnFolder(root, OwnFolderRule::OwnerAndGroup, &why);
    if (!usable && (make || ::access(root.c_str(), F_OK) == 0))
        ReportOnce("the folder " + root +
                   " is refused, nothing of the user's is kept there: " + why);
    return usable;
}

}  // namespace

std::string UserFilePath(const std::string& name) { return UserPlaceOf(name).path; }

std::string ShippedFilePath(const std::string& installDir, const std::string& name) {
    return PathAppend(installDir, name);
}

std::string FileToRead(const std::string& installDir, const std::string& name) {
    const Place user = UserPlaceOf(name);
    if (!user.path.empty() && ::access(user.path.c_str(), F_OK) == 0 &&
        UsableRoot(user.root, false))
        return user.path;
    return ShippedFilePath(installDir, name);
}

std::string FileToWrite(const std::string& installDir, const std::string& name) {
    const Place user = UserPlaceOf(name);
    if (!user.ours) return ShippedFilePath(installDir, name);
    if (user.path.empty() || !UsableRoot(user.root, true)) return {};
    const std::string folder = FolderOf(user.path);
    if (folder != user.root && !MakeOwnFolder(folder, OwnFolderRule::OwnerAndGroup, true))
        return {};
    const std::string shipped = ShippedFilePath(installDir, name);
    if (::access(user.path.c_str(), F_OK) != 0 && IsFile(shipped))
        CopyIfMissing(shipped, user.path);
    return user.path;
}

}  // namespace platform
