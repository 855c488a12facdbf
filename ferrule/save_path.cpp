#include "save_path.h"

#include <sys/stat.h>

#include <cstdio>

#include "file_utils.h"
#include "platform/drives.h"
#include "platform/folder_guard.h"
#include "platform/own_folder.h"
#include "platform/paths.h"
#include "platform/user_files.h"

namespace {

const char kMediaFolderName[] = "orvane/";

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Downloads saved there would land among the stream cache's torrents and state files, which
// the engine guards only while the save folder lies apart from them.
bool InStreamCache(const std::string& path) {
    return platform::FolderGuard(platform::UserFilePath("MediaData")).Covers(path);
}

// A folder that no other user can change, made when missing (0700 for the levels made). Only
// the default folder, which is the system's own, is made private when others may read it: a
// folder the user chose keeps the modes the user gave it.
bool MakeUsersOwn(const std::string& folder, bool tighten, std::string* why) {
    return platform::MakeOwnFolder(platform::ToNativeSeparators(folder),
                                   platform::OwnFolderRule::OwnerOnly, tighten, why);
}

}  // namespace

bool IsValidSavePath(const std::string& pathIn) {
    if (pathIn.empty()) return false;
    const std::string path = platform::ToNativeSeparators(pathIn);
    if (IsFolder(path))
        return !InStreamCache(platform::RealPath(path)) &&
               platform::IsOwnFolder(path, platform::OwnFolderRule::OwnerOnly);
    return path[0] == '/' && !InStreamCache(path) && platform::IsOnFixedDrive(path);
}

bool GetDiskFreeSpace64(const std::string& root, std::uint64_t& available, std::uint64_t& total,
                        std::uint64_t& free) {
    platform::Drive drive;
    if (root.empty() || !platform::DiskSpace(platform::ToNativeSeparators(root), drive)) {
        return false;
    }
    available = drive.availableBytes;
    total = drive.totalBytes;
    free = drive.freeBytes;
    return true;
}

std::string GetDefaultSavePath() {
    // The user's own cache folder, as the player's default: a folder on a shared disk may be
    // another user's, who could put links where the downloads land.
    const std::string cache = platform::UserCacheDir();
    if (cache.empty()) return {};
    const std::string folder = cache + "/" + kMediaFolderName;
    std::string why;
    if (!MakeUsersOwn(folder, true, &why))
        std::fprintf(stderr, "Ferrule: no media folder of the user's own: %s\n", why.c_str());
    return folder;
}

std::string SaveFolderForTask(const std::string& configured) {
    std::string why;
    if (!configured.empty() && !InStreamCache(configured) && MakeUsersOwn(configured, false, &why))
        return configured;
    if (!configured.empty())
        std::fprintf(stderr, "Ferrule: the media folder %s is not used (%s); the default one is\n",
                     configured.c_str(), why.empty() ? "it lies in the stream cache" : why.c_str());
    const std::string fallback = GetDefaultSavePath();
    if (!fallback.empty() && !InStreamCache(fallback) && MakeUsersOwn(fallback, true, &why))
        return fallback;
    std::fprintf(stderr, "Ferrule: no media folder to save in\n");
    return {};
}
