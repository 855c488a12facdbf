#include "staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/write_all.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// More links in a row than this is a loop (the kernel's own limit is the same).
constexpr int kMaxLinks = 40;

// The file a write of `path` replaces: the end of its chain of links, which need not exist.
// Empty for a loop or a link that cannot be read.
fs::path WriteTarget(const std::string& pathIn) {
    fs::path path(pathIn);
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) return {};
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    errno = ELOOP;
    return {};
}

// ".<name>.tmp-": what every temporary file of `target` is named with, and nothing else.
std::string TemporaryPrefix(const fs::path& target) {
    std::string base = target.filename().string();
    if (base.size() > 200) base.resize(200);
    return "." + base + ".tmp-";
}

fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

bool IsReadOnly(const fs::path& target, const struct stat& info) {
    return (info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0;
}

}  // namespace

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      error_(std::move(other.error_)) {
    other.temp_.clear();
}

StagedFile::~StagedFile() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool StagedFile::Fail(const std::string& what) {
    const int saved = errno;
    error_ = what + ": " + std::strerror(saved);
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    errno = saved;
    return false;
}

bool StagedFile::Stage(const std::string& path, const std::string& content) {
    const fs::path target = WriteTarget(path);
    if (target.empty() || !target.has_filename()) {
        if (path.empty() || !target.empty()) errno = EINVAL;
        return Fail("cannot write " + path);
    }
    target_ = target.string();
    const fs::path folder = FolderOf(target);
    std::error_code ec;
    fs::create_directories(folder, ec);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return Fail("cannot replace " + target_ + ", which is not a regular file");
    }
    if (exists && IsReadOnly(target, existing)) {
        errno = EACCES;
        return Fail(target_ + " is read-only");
    }

    // A unique name in the same folder (the rename must not cross file systems). A new file is
    // readable by the user alone: what the system writes is the user's state.
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp_ = (folder / (TemporaryPrefix(target) + std::to_string(::getpid()) + "-" +
                           std::to_string(counter.fetch_add(1))))
                    .string();
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) {
            temp_.clear();
            return Fail("cannot write " + target_);
        }
    }
    if (fd < 0) {
        temp_.clear();
        return Fail("cannot write " + target_);
    }
    if (exists) ::fchmod(fd, existing.st_mode & 07777);
    // The data reaches the disk before the name does, so a system crash leaves the old file
    // or the new one, never an empty or partial one.
    bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    errno = saved;
    return ok || Fail("cannot write " + target_);
}

bool StagedFile::Commit() {
    if (temp_.empty()) {
        if (error_.empty()) error_ = "nothing staged";
        return false;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail("cannot write " + target_);
    temp_.clear();
    return true;
}

void RemoveStaleTemporaries(const std::string& path) {
    const fs::path target = WriteTarget(path);
    if (target.empty() || !target.has_filename()) return;
    const std::string prefix = TemporaryPrefix(target);
    std::vector<fs::path> stale;
    std::error_code ec;
    for (fs::directory_iterator it(FolderOf(target), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().compare(0, prefix.size(), prefix) == 0)
            stale.push_back(it->path());
    for (const fs::path& name : stale) ::unlink(name.c_str());
}

}  // namespace platform
