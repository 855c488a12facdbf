// Judges a running download against its deadline (download_bounds.h) from the sizes it reaches
// over time. Pure: the caller polls the engine and passes the time of each look.
#pragma once

#include <chrono>
#include <deque>
#include <utility>

#include "download_bounds.h"

namespace kvupdater {

class DownloadDeadline {
public:
    using Clock = std::chrono::steady_clock;
    enum class Verdict { Going, TooSlow, TooLong };

    // The download starts at `start` with `bytes` already in its file (a continued download).
    DownloadDeadline(const InstallerDeadline& limits, Clock::time_point start, long long bytes);

    // Whether the download, which has `bytes` in its file at `now`, may go on. Once it has run
    // a whole window, the bytes that came within the last window must reach the floor.
    Verdict Check(Clock::time_point now, long long bytes);

private:
    InstallerDeadline limits_;
    Clock::time_point start_;
    Clock::time_point windowStart_;  // the start, or the moment the file began again from less
    std::deque<std::pair<Clock::time_point, long long>> samples_;  // oldest first
};

}  // namespace kvupdater
