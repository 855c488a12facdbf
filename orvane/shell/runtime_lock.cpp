#include "runtime_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/paths.h"

RuntimeLock::RuntimeLock(InRuntimeFolder file) {
    const std::string folder = platform::UserRuntimeDir(&noFolder_);
    if (!folder.empty()) path_ = folder + "/" + file.name;
}

RuntimeLock::RuntimeLock(std::string path) : path_(std::move(path)) {}

RuntimeLock::~RuntimeLock() {
    if (fd_ >= 0) ::close(fd_);
}

RuntimeLock::State RuntimeLock::Take() {
    if (fd_ >= 0) return State::Taken;
    if (path_.empty()) {
        error_ = "no private runtime folder of this user (" +
                 (noFolder_.empty() ? std::string("none given") : noFolder_) + ")";
        return State::Unusable;
    }
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = path_ + ": " + std::strerror(errno);
        return State::Unusable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        return State::Taken;
    }
    const int reason = errno;
    ::close(fd);
    if (reason == EWOULDBLOCK) return State::HeldByOther;
    error_ = path_ + ": " + std::strerror(reason);
    return State::Unusable;
}
