// A file's new content written in two steps: first into a temporary file beside it (synced to
// the disk), then renamed over it. Between the steps nothing of the file has changed yet, so a
// writer of several files (the registry's two hives) can stage them all and rename only when
// every one could be written. The temporary file is ".<name>.tmp-<pid>-<n>" in the folder of
// the file that is replaced; a run killed between the steps leaves it behind, and the next
// writer that holds the same lock removes it (RemoveStaleTemporaries).
//
// A symbolic link at the path stays a link: the file it points at (followed link by link, so
// also one that does not exist yet) gets the new content. A file that is not a regular one,
// or that is read-only (no write permission bit, or not writable by this user), is not
// replaced: the user keeps it as it is on purpose.
#pragma once

#include <string>

namespace platform {

class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();  // an uncommitted temporary file is removed
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;

    // Writes `content` to the temporary file; false with Error() set (errno says it too).
    bool Stage(const std::string& path, const std::string& content);
    // Renames the staged file over its target; false with Error() set.
    bool Commit();
    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& what);

    std::string target_, temp_, error_;
};

// Removes the temporaries that writers of `path` left behind. Only for a caller that holds
// the lock under which `path` is written: no other writer of it is under way then.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace platform
