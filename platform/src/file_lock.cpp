#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace platform {

ExclusiveFileLock::ExclusiveFileLock(const std::string& lockPath, int mode) {
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

FileRead ReadSettingsFile(const std::string& path, std::string& out, std::string& error) {
    out.clear();
    RegularFile file(path);
    if (!file.IsOpen()) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return FileRead::Missing;
        error = path + ": " + file.Error();
        return FileRead::Refused;
    }
    if (file.ReadAll(out, kMaxSettingsFileBytes)) return FileRead::Read;
    error = path + ": " + file.Error();
    return FileRead::Refused;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::string error;
    return ReadSettingsFile(path, out, error) == FileRead::Read;
}

}  // namespace platform
