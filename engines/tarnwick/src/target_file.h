// The file a download writes, opened so that no link at its name is followed: whoever can
// put a link in the target folder must not get the download written over the link's target.
#pragma once

#include <string>

namespace tarnwick {

// A descriptor open for writing on the target file (close-on-exec), or -1. `fresh`: whatever
// has the name goes (a link is removed, not followed) and a new file is made in its place with
// O_EXCL. Otherwise the regular file there is opened as it is, or made when it has gone;
// anything else at the name (a link, a FIFO, a folder) is refused.
int OpenTargetFile(const std::string& path, bool fresh);

// Whether `path` is a regular file itself (not a link to one) or names nothing.
bool IsRegularFileOrMissing(const std::string& path);

}  // namespace tarnwick
