#include "platform/own_folder.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

namespace {

// More links on one path than the system itself follows is a loop.
constexpr int kMaxLinks = 40;

// The user's private group, if the user has one: the login group named after the user that
// lists no other members (the common set-up where the umask leaves folders group-writable).
// Its write permission lets nobody else in. (gid_t)-1 when there is none.
gid_t PrivateGroup() {
    static const std::pair<uid_t, gid_t> known = [] {
        const uid_t uid = ::geteuid();
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
        passwd user{};
        passwd* found = nullptr;
        if (::getpwuid_r(uid, &user, buffer.data(), buffer.size(), &found) != 0 || !found)
            return std::make_pair(uid, static_cast<gid_t>(-1));
        const std::string name = user.pw_name;
        const gid_t gid = user.pw_gid;
        size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
        std::vector<char> groupBuffer(size > 0 ? static_cast<size_t>(size) : 16384);
        group entry{};
        group* groupFound = nullptr;
        const bool privateGroup =
            ::getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &groupFound) == 0 &&
            groupFound && name == entry.gr_name &&
            (!entry.gr_mem || !entry.gr_mem[0] || (name == entry.gr_mem[0] && !entry.gr_mem[1]));
        return std::make_pair(uid, privateGroup ? gid : static_cast<gid_t>(-1));
    }();
    return known.first == ::geteuid() ? known.second : static_cast<gid_t>(-1);
}

// The super-user can change anything anyway; everyone else is a stranger.
bool TrustedOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

std::string Child(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& folder) {
    const size_t slash = folder.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

std::string ErrnoText(const std::string& path) { return path + ": " + std::strerror(errno); }

bool Refuse(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

// Resolves a path component by component, judging every folder and link it passes through.
class Walk {
public:
    explicit Walk(OwnFolderRule rule) : rule_(rule) {}

    // Follows `path` from the real folder `at` (a path without links); `at` becomes the real
    // folder that `path` names.
    bool Follow(std::string& at, const std::string& path) {
        if (!path.empty() && path[0] == '/') at = "/";
        for (size_t start = 0; start <= path.size();) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            const std::string part = path.substr(start, end - start);
            start = end + 1;
            if (part.empty() || part == ".") continue;
            // `at` holds no link, so its parent is the folder ".." leads to.
            if (part == "..") {
                at = ParentOf(at);
                continue;
            }
            if (!Step(at, Child(at, part))) return false;
        }
        return true;
    }

    bool Pass(const std::string& folder, const struct stat& st) {
        if (!TrustedOwner(st.st_uid))
            return Fail(folder + " belongs to another user (uid " + std::to_string(st.st_uid) +
                        ")");
        if (OthersCanWrite(st, rule_) && !(st.st_mode & S_ISVTX))
            return Fail(folder + " can be changed by other users (mode " + Octal(st.st_mode) + ")");
        return true;
    }

    static std::string Octal(mode_t mode) {
        char text[8];
        std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
        return text;
    }

    std::string why;

private:
    bool Step(std::string& at, const std::string& next) {
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) return Fail(ErrnoText(next));
        if (S_ISLNK(st.st_mode)) {
            if (!TrustedOwner(st.st_uid))
                return Fail(next + " is a link of another user (uid " + std::to_string(st.st_uid) +
                            ")");
            if (++links_ > kMaxLinks) return Fail(next + ": too many links");
            std::vector<char> target(4096);
            const ssize_t n = ::readlink(next.c_str(), target.data(), target.size() - 1);
            if (n <= 0) return Fail(ErrnoText(next));
            return Follow(at, std::string(target.data(), static_cast<size_t>(n)));
        }
        if (!S_ISDIR(st.st_mode)) return Fail(next + " is not a folder");
        if (!Pass(next, st)) return false;
        at = next;
        return true;
    }

    bool Fail(const std::string& reason) {
        why = reason;
        return false;
    }

    OwnFolderRule rule_;
    int links_ = 0;
};

// Makes every missing level of `folder` (absolute), 0700 each.
void MakeLevels(const std::string& folder) {
    for (size_t sep = folder.find('/', 1);; sep = folder.find('/', sep + 1)) {
        const std::string level = folder.substr(0, sep);
        if (!level.empty()) (void)::mkdir(level.c_str(), 0700);
        if (sep == std::string::npos) break;
    }
}

}  // namespace

bool OthersCanWrite(const struct stat& st, OwnFolderRule rule) {
    mode_t foreign = rule == OwnFolderRule::OwnerOnly ? (S_IWGRP | S_IWOTH) : S_IWOTH;
    if (st.st_gid == PrivateGroup()) foreign &= ~S_IWGRP;
    return (st.st_mode & foreign) != 0;
}

bool IsOwnFolder(const std::string& folder, OwnFolderRule rule, std::string* why) {
    if (folder.empty() || folder[0] != '/')
        return Refuse(why, "'" + folder + "' is not an absolute path");
    Walk walk(rule);
    struct stat st {};
    if (::lstat("/", &st) != 0) return Refuse(why, ErrnoText("/"));
    if (!walk.Pass("/", st)) return Refuse(why, walk.why);
    std::string at = "/";
    if (!walk.Follow(at, folder)) return Refuse(why, walk.why);
    if (::lstat(at.c_str(), &st) != 0) return Refuse(why, ErrnoText(at));
    if (st.st_uid != ::geteuid())
        return Refuse(why, at + " is not the user's own (it belongs to uid " +
                               std::to_string(st.st_uid) + ")");
    if (OthersCanWrite(st, rule))
        return Refuse(why,
                      at + " can be changed by other users (mode " + Walk::Octal(st.st_mode) + ")");
    return true;
}

bool MakeOwnFolder(const std::string& folder, OwnFolderRule rule, bool tighten, std::string* why) {
    if (folder.empty() || folder[0] != '/')
        return Refuse(why, "'" + folder + "' is not an absolute path");
    MakeLevels(folder);
    struct stat st {};
    // Only reading is taken away: a folder others could write to stays as it is, and refused.
    if (tighten && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 077) && !(st.st_mode & (S_IWGRP | S_IWOTH)))
        (void)::chmod(folder.c_str(), 0700);
    return IsOwnFolder(folder, rule, why);
}

}  // namespace platform
