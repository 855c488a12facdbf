// The media folder: whether a configured one is usable, and the default choice.
#pragma once

#include <cstdint>
#include <string>

// False for an empty path and for one in the user's stream cache ("MediaData") or below it;
// true when it names an existing folder of the user's own (platform/own_folder.h: writable by
// the user alone) or an absolute path on a fixed drive (a mounted local file system) that is
// yet to be made.
bool IsValidSavePath(const std::string& path);

// Space of the file system that holds `root`. False when it cannot be stated.
bool GetDiskFreeSpace64(const std::string& root, std::uint64_t& available, std::uint64_t& total,
                        std::uint64_t& free);

// "orvane/" in the user's cache folder, made (0700) when missing; absolute and ending in '/'.
// Empty when the user has no cache folder.
std::string GetDefaultSavePath();

// The folder a new task saves in: `configured` when it is, or can be made, a folder of the
// user's own outside the stream cache; else the default folder, with a line on stderr that
// says why. Empty (said on stderr too) when neither can be used.
std::string SaveFolderForTask(const std::string& configured);
