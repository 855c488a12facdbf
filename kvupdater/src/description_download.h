// Fetches the update description (a small ini file) over HTTP(S) into a local file.
#pragma once

#include <string>

namespace kvupdater {

// Downloads `url` into the empty file open for writing at `fd` (the caller keeps and closes
// it). False when the URL is not http or https, the server answers an error status, the answer
// exceeds `maxBytes`, or the transfer fails or stalls; what came is then not the description.
bool DownloadUrlToFile(const std::string& url, int fd, long long maxBytes);

}  // namespace kvupdater
