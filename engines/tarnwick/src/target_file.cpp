#include "target_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick {
namespace {

constexpr int kWriteFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;

int CreateNew(const std::string& path) {
    return ::open(path.c_str(), kWriteFlags | O_CREAT | O_EXCL, 0644);
}

}  // namespace

int OpenTargetFile(const std::string& path, bool fresh) {
    if (fresh) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
        return CreateNew(path);
    }
    // Without waiting: a FIFO at the name would hold a plain open until a reader came.
    const int fd = ::open(path.c_str(), kWriteFlags | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? CreateNew(path) : -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsRegularFileOrMissing(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

}  // namespace tarnwick
