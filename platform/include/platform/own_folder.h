// Whether a folder is the user's own: one that no other local user can change, so that no one
// else can put a file or a link into it, nor swap it, or a folder above it, for one of theirs
// between the moment it is judged and the moment it is used.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

enum class OwnFolderRule {
    // The folder is writable by its owner alone (media folders: what lands there may be
    // replaced by whoever can write there).
    OwnerOnly,
    // Nobody outside the owner's group can write it (the user's state folders: a group of the
    // user's alone is common).
    OwnerAndGroup,
};

// Whether users other than the owner may write to what `st` describes under `rule`. The
// user's private group (the login group named after the user, with no other members) counts
// as the user's own.
bool OthersCanWrite(const struct stat& st, OwnFolderRule rule);

// True when `folder` (absolute) is a folder owned by the user who runs the process and not
// writable by others (nor by the group, with OwnerOnly), reached only through folders and links
// that belong to the user or to the super-user, each folder on the way writable by no one else
// unless it is sticky (as /tmp is: there nobody can rename or remove another's entry). False
// otherwise, with the reason in `why` (naming the path at fault).
bool IsOwnFolder(const std::string& folder, OwnFolderRule rule, std::string* why = nullptr);

// Makes `folder` and its missing parents (mode 0700 for the levels made), then judges it as
// IsOwnFolder does. A folder of the user's own that others may read is made private (0700)
// when `tighten` is set.
bool MakeOwnFolder(const std::string& folder, OwnFolderRule rule, bool tighten,
                   std::string* why = nullptr);

}  // namespace platform
