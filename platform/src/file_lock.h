// What the files that several processes read, change and rewrite (ini files, registry
// hives) share: an exclusive flock() on a lock file, held for the object's lifetime, and
// reading a whole file.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class ExclusiveFileLock {
public:
    ExclusiveFileLock(const std::string& lockPath, int mode);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The largest settings file (ini file, registry hive, the desktop's mimeapps.list) that is
// read. Real ones hold kilobytes: a hive with every association of the player is about 30 KiB.
// Each is read whole into memory, so a file that someone made huge, or a link to an endless
// device, must not be read without end.
constexpr std::size_t kMaxSettingsFileBytes = std::size_t(4) << 20;

enum class FileRead { Read, Missing, Refused };

// Reads a whole settings file. The open does not wait (a FIFO would wait for a writer), and
// only a regular file of at most kMaxSettingsFileBytes is read: anything else is Refused with
// the reason in `error`. Missing: no file at all (also a link that points nowhere).
FileRead ReadSettingsFile(const std::string& path, std::string& out, std::string& error);

// ReadSettingsFile without the reason: false unless the file was read.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace platform
