// The installer's deadline as shipped, judged over a simulated clock: how long each kind of
// server may hold a run.
#include "download_deadline.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kvupdater::DownloadDeadline;
using Verdict = DownloadDeadline::Verdict;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kShipped = kvupdater::kDownloadBounds.installerDeadline;

// Polls every 500 ms, as the updater does, with the file's size at each elapsed time; answers
// the first verdict that is not Going and when it came (or Going at `limit`).
std::pair<Verdict, seconds> Judge(long long startBytes,
                                  const std::function<long long(milliseconds)>& bytesAt,
                                  seconds limit) {
    const DownloadDeadline::Clock::time_point start{};
    DownloadDeadline deadline(kShipped, start, startBytes);
    for (milliseconds now{0}; now <= limit; now += milliseconds(500)) {
        const Verdict verdict = deadline.Check(start + now, bytesAt(now));
        if (verdict != Verdict::Going) {
            return {verdict, std::chrono::duration_cast<seconds>(now)};
        }
    }
    return {Verdict::Going, limit};
}

long long Rate(milliseconds elapsed, long long perSecond) {
    return elapsed.count() * perSecond / 1000;
}

TEST(DownloadDeadlineTest, ShippedFiguresHoldEachKindOfServerForTheirTime) {
    const long long floor = kShipped.minBytesPerSecond;
    const seconds window = kShipped.rateWindow;
    const seconds total = kShipped.totalTime;
    const struct {
        const char* server;
        long long startBytes;
        std::function<long long(milliseconds)> bytesAt;
        Verdict verdict;
        seconds at;  // when the verdict comes
    } cases[] = {
        {"dripping 3 bytes a second", 0, [](milliseconds t) { return Rate(t, 3); },
         Verdict::TooSlow, window},
        {"silent", 0, [](milliseconds) { return 0LL; }, Verdict::TooSlow, window},
        // The bytes of an earlier run are no rate of this one.
        {"dripping onto a continued file", 500 << 20,
         [](milliseconds t) { return (500LL << 20) + Rate(t, 3); }, Verdict::TooSlow, window},
        {"fast, then silent from 10 minutes on", 0,
         [](milliseconds t) { return Rate(std::min(t, milliseconds(600000)), 1 << 20); },
         Verdict::TooSlow, seconds(600) + window},
        // Judged over the window, not each moment: a minute's worth at the end of each minute.
        {"in bursts, one a minute", 0,
         [&](milliseconds t) { return t / window * floor * window.count(); }, Verdict::TooLong,
         total},
        {"just above the floor", 0, [&](milliseconds t) { return Rate(t, floor + 1); },
         Verdict::TooLong, total},
        {"fast", 0, [](milliseconds t) { return Rate(t, 1 << 20); }, Verdict::TooLong, total},
        // A server that cannot continue a file has it begun again: the rate counts from there.
        {"begun again after 90 s", 4096,
         [](milliseconds t) {
             return t < seconds(90) ? 4096 + Rate(t, 8192) : Rate(t - seconds(90), 8192);
         },
         Verdict::TooLong, total},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        const auto [verdict, at] = Judge(c.startBytes, c.bytesAt, total + seconds(10));
        EXPECT_EQ(verdict, c.verdict);
        EXPECT_EQ(at.count(), c.at.count());
    }
}

}  // namespace
