// The user's private runtime folder (platform/paths.h UserRuntimeDir).
//
// A fixed name in a shared folder (/tmp/orvane-<uid>) can be made first by another user, who
// then owns every rendezvous of ours. So without a session folder of the user's own, the folder
// gets a random name that nobody can foresee, and the name is kept in the user's state folder,
// where only the user can write, for the user's other processes on the machine to find.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "file_lock.h"
#include "platform/ini_file.h"
#include "platform/own_folder.h"
#include "platform/paths.h"
#include "staged_file.h"

namespace platform {

namespace {

// The record's name, one per machine: a home folder shared by several machines (a network
// home) holds one record for each, since a folder in one machine's /tmp is not in another's.
std::string RecordName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) return "runtime-folder";
    for (char* c = host; *c; ++c)
        if (*c == '/') *c = '_';
    return std::string("runtime-folder@") + host;
}

bool Fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

// A folder that only the user can enter: owned by the user, mode 0700, reached only through
// folders no one else can change.
bool IsPrivateFolder(const std::string& folder, std::string* why) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return Fail(why, folder + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return Fail(why, folder + " is not a folder");
    if (st.st_uid != ::geteuid() || (st.st_mode & 0777) != 0700)
        return Fail(why, folder + " is not a folder of the user's own with mode 0700");
    return IsOwnFolder(folder, OwnFolderRule::OwnerOnly, why);
}

// $XDG_RUNTIME_DIR/orvane, made when missing; empty when the session folder is not usable.
std::string SessionFolder(const char* session, std::string* why) {
    std::string reason;
    if (!IsPrivateFolder(session, &reason)) {
        Fail(why, "XDG_RUNTIME_DIR is not usable (" + reason + ")");
        return {};
    }
    const std::string folder = std::string(session) + "/orvane";
    // Made, or made private again when others could only read it.
    if (!MakeOwnFolder(folder, OwnFolderRule::OwnerOnly, true, &reason) ||
        !IsPrivateFolder(folder, &reason)) {
        Fail(why, reason);
        return {};
    }
    return folder;
}

// A new folder with a random name in the first usable temporary folder.
std::string MakeRandomFolder(std::string* why) {
    std::string reasons;
    std::string bases[] = {"", "/tmp"};
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/') bases[0] = tmp;
    for (const std::string& base : bases) {
        if (base.empty()) continue;
        std::string folder = base + "/orvane-" + std::to_string(::geteuid()) + "-XXXXXX";
        std::string reason;
        if (::mkdtemp(folder.data()) == nullptr) {
            reason = base + ": " + std::strerror(errno);
        } else if (IsPrivateFolder(folder, &reason)) {
            return folder;
        } else {
            ::rmdir(folder.c_str());
        }
        reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    Fail(why, "no private folder can be made (" + reasons + ")");
    return {};
}

// The folder recorded in the user's state folder, or a new one recorded there. The lock makes
// two processes that start at once agree on one folder.
std::string RecordedFolder(std::string* why) {
    std::string reason;
    const std::string state = UserStateDir();
    if (state.empty()) {
        Fail(why, "no state folder to record one in");
        return {};
    }
    const std::string folder = state + "/orvane";
    if (!MakeOwnFolder(folder, OwnFolderRule::OwnerAndGroup, true, &reason)) {
        Fail(why, "the state folder is not usable (" + reason + ")");
        return {};
    }
    const std::string record = folder + "/" + RecordName();
    const ExclusiveFileLock lock(record + ".lock", 0600);
    if (!lock.locked()) {
        Fail(why, record + ".lock: " + std::strerror(errno));
        return {};
    }
    // A writer killed before its rename left its staged copy; the lock is ours now.
    RemoveStaleTemporaries(record);
    std::string recorded;
    if (ReadWholeFile(record, recorded) && !recorded.empty() && recorded[0] == '/' &&
        IsPrivateFolder(recorded, nullptr))
        return recorded;
    const std::string made = MakeRandomFolder(why);
    if (made.empty()) return {};
    if (!WriteFileAtomically(record, made)) {
        ::rmdir(made.c_str());
        Fail(why, "cannot record it in " + record);
        return {};
    }
    return made;
}

}  // namespace

std::string UserRuntimeDir(std::string* why) {
    std::string sessionWhy;
    if (const char* session = std::getenv("XDG_RUNTIME_DIR"); session && *session) {
        const std::string folder = SessionFolder(session, &sessionWhy);
        if (!folder.empty()) return folder;
        sessionWhy += "; ";
    } else {
        sessionWhy = "XDG_RUNTIME_DIR is not set; ";
    }
    std::string recordWhy;
    const std::string folder = RecordedFolder(&recordWhy);
    if (folder.empty()) Fail(why, sessionWhy + recordWhy);
    return folder;
}

}  // namespace platform
