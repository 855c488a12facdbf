// Where a task's files may be written. libtorrent opens and creates them itself, following
// links at every step, so what it is about to open is judged before it may: the save folder
// must be one that no other user can change (platform/own_folder.h), and every name of the
// torrent below it must lead through folders of the user's own to a regular file of the
// user's, or to nothing yet. Inside such a folder only the user can put a link or a file in
// between, so nothing another user made is ever followed or written through.
#pragma once

#include <libtorrent/file_storage.hpp>
#include <libtorrent/sha1_hash.hpp>
#include <string>

namespace kvbt {

// Empty when the files of `files` (with libtorrent's part file of the torrent `infoHash`) may
// be saved in `saveFolder`; else why not, naming the path at fault.
std::string SaveRefusal(const lt::file_storage& files, const std::string& saveFolder,
                        const lt::sha1_hash& infoHash);

}  // namespace kvbt
