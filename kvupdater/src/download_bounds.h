// How much the updater downloads at most, and for how long. Whatever it fetches lands in the
// temporary folder, which other programs and users may share: a server that sends more than
// this is broken or hostile, and its answer is cut off there and thrown away. A run holds the
// user's updater lock while it downloads, and every later run gives way to it: a server that
// sends too slowly, or for too long, must not keep the updates of the user away for ever.
#pragma once

#include <chrono>

namespace kvupdater {

// When the installer's download is given up.
struct InstallerDeadline {
    // The span over which the rate is averaged: long enough to ride out a broken connection
    // (the engine gives a transfer that moves nothing 30 s, then continues it on a new one),
    // short enough that a server dripping a few bytes a second frees the user within a minute.
    std::chrono::seconds rateWindow;
    // The least average rate over the window. Below it even a small installer would take
    // hours or days: that is a dead or hostile server, not a download worth waiting for.
    long long minBytesPerSecond;
    // The longest a download may take, whatever its rate: it bounds what a server just above
    // the floor can hold the run for. Two hours fetch the largest installer allowed (1 GiB)
    // at 150 KiB/s, and the usual installer of a few tens of MB at a few KiB/s.
    std::chrono::seconds totalTime;
};

struct DownloadBounds {
    long long descriptionBytes;  // the update description, a short ini file
    long long installerBytes;    // the installer
    InstallerDeadline installerDeadline;
};

inline constexpr DownloadBounds kDownloadBounds{
    1LL << 20, 1LL << 30, {std::chrono::seconds(60), 2048, std::chrono::hours(2)}};

}  // namespace kvupdater
