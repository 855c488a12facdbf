// Writing a whole buffer to a descriptor: write() may take part of it (a signal, a pipe, a
// nearly full disk), so the rest is written until all is or the write fails.
#pragma once

#include <string>

namespace platform {

// True when every byte of `content` was written to `fd`; false at the first failed write
// (errno says why; an interrupted write is tried again).
bool WriteAll(int fd, const std::string& content);

}  // namespace platform
