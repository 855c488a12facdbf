#include "download_deadline.h"

namespace kvupdater {

DownloadDeadline::DownloadDeadline(const InstallerDeadline& limits, Clock::time_point start,
                                   long long bytes)
    : limits_(limits), start_(start), windowStart_(start) {
    samples_.emplace_back(start, bytes);
}

DownloadDeadline::Verdict DownloadDeadline::Check(Clock::time_point now, long long bytes) {
    if (now - start_ >= limits_.totalTime) return Verdict::TooLong;
    // A file that shrank was begun again (the server could not continue it): what came before
    // says nothing about the rate from here on.
    if (bytes < samples_.back().second) {
        samples_.clear();
        windowStart_ = now;
    }
    samples_.emplace_back(now, bytes);
    const Clock::time_point windowBegin = now - limits_.rateWindow;
    if (windowBegin < windowStart_) return Verdict::Going;
    // The reference is the last look at or before the window's beginning; older ones go.
    while (samples_.size() > 1 && samples_[1].first <= windowBegin) samples_.pop_front();
    const long long floor = limits_.minBytesPerSecond * limits_.rateWindow.count();
    return bytes - samples_.front().second < floor ? Verdict::TooSlow : Verdict::Going;
}

}  // namespace kvupdater
