// One full update run at a time for the user: an exclusive lock on a file in the user's
// runtime folder, held until the object goes (or the process ends, however it ends).
#pragma once

#include <platform/paths.h>

#include <string>

namespace kvupdater {

class SingleInstanceLock {
public:
    // The lock file's name inside the runtime folder.
    static constexpr const char* kName = "{D6E60CD4-7DEE-49d7-A4F1-3B4CED94806C}.lock";

    enum class Result { Acquired, HeldElsewhere, Unavailable };

    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock in `folder`, the user's runtime folder. HeldElsewhere when another process
    // holds it; Unavailable, with Error() saying why, when there is no such folder (an empty or
    // relative name: a lock in the working folder would guard nothing, since another run may
    // work elsewhere) or no lock file can be made there. Only Acquired lets a run go on.
    Result Acquire(const std::string& folder = platform::UserRuntimeDir());

    const std::string& Error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace kvupdater
