// Downloads the installer through the download engine, continuing an earlier partial
// download when its resume file is there, and showing the sizes on the console meanwhile.
#pragma once

#include <string>

#include "download_bounds.h"

namespace kvupdater {

// True when the engine finished the whole file at `installerPath`. A file that would grow
// beyond `bounds.installerBytes` (whatever an earlier run's resume file says) is stopped there
// and removed with its resume file; a download that misses `bounds.installerDeadline` is
// stopped. Either is said on the console.
bool DownloadInstaller(const std::string& url, const std::string& installerPath,
                       const std::string& resumePath, const DownloadBounds& bounds);

}  // namespace kvupdater
