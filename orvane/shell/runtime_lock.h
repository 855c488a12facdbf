// A mark that one process of this user does something (a desktop player runs, a BT server
// starts or serves): a lock on a file in the user's private runtime folder, held for the life
// of the object. The kernel lets it go when the process ends in any way, so a crashed process
// leaves no stale mark. The lock's descriptor is closed on exec, so a program the process
// starts does not hold it on.
#pragma once

#include <string>

class RuntimeLock {
public:
    // The lock file `name` in this user's runtime folder.
    struct InRuntimeFolder {
        const char* name;
    };
    explicit RuntimeLock(InRuntimeFolder file);
    explicit RuntimeLock(std::string path);
    ~RuntimeLock();
    RuntimeLock(const RuntimeLock&) = delete;
    RuntimeLock& operator=(const RuntimeLock&) = delete;

    enum class State {
        Taken,        // this process holds it now
        HeldByOther,  // another process of this user holds it
        Unusable,     // no runtime folder or lock file: nothing is known of other processes
    };
    // Takes the lock when it is free; never waits.
    State Take();
    // Why the lock file could not be used, after Unusable.
    const std::string& Error() const { return error_; }

private:
    std::string path_;
    std::string noFolder_;  // why there is no runtime folder, when there is none
    std::string error_;
    int fd_ = -1;
};

// The mark that a desktop player of this user runs.
class PlayerLock : public RuntimeLock {
public:
    PlayerLock() : RuntimeLock(InRuntimeFolder{"player.lock"}) {}
    explicit PlayerLock(std::string path) : RuntimeLock(std::move(path)) {}
};
