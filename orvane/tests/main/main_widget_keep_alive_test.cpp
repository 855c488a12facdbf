// The BT keep-alive of the main widget with a BT server that cannot start: it tries again once
// a period and never holds up the user-interface thread meanwhile.
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <vector>

#include "main_widget_fixture.h"

namespace {

using namespace main_widget_testing;

// How long this thread has stood ready to run without a processor, in ms (the kernel's
// scheduler statistics); 0 where the kernel keeps none.
qint64 QueuedMs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    unsigned long long running = 0, waiting = 0;
    return stat >> running >> waiting ? static_cast<qint64>(waiting / 1000000) : 0;
}

class KeepAliveTest : public MainWidgetTest {
protected:
    // The shared-memory marker and the pipe are the test's own, so no BT server of another
    // program counts here.
    testsupport::ScopedEnv runtime{"XDG_RUNTIME_DIR", temp.file("")};
    testsupport::ScopedEnv tmp{"TMPDIR", temp.file("")};
    std::string starts = temp.file("starts.log");
};

TEST_F(KeepAliveTest, ABtServerThatCannotStartIsTriedOnceAPeriodWithoutStoppingTheWindow) {
    // The desktop program of this install folder records each start and ends at once.
    const std::string program = temp.file("bin/orvane");
    testsupport::WriteFile(program, "#!/bin/sh\necho \"$*\" >> '" + starts + "'\nexit 1\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    const auto Starts = [&] {
        return QString::fromStdString(testsupport::ReadFile(starts))
            .split('\n', Qt::SkipEmptyParts)
            .size();
    };
    MakeControl();
    ASSERT_TRUE(WaitFor([&] { return Starts() == 1; }));  // the control's own start

    // The delay of the event loop, period by period: how much later than asked a 10 ms timer
    // comes, less the time this thread stood ready to run while other programs had the
    // processors (a loaded machine's doing, not this thread's). What is left is the time the
    // thread was held up by what it ran or waited for itself.
    constexpr int kTickMs = 10;
    constexpr int kPeriodMs = 5000;
    constexpr qint64 kBlockedMs = 500;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, lastQueued = QueuedMs();
    std::vector<qint64> worst, raw;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed(), queued = QueuedMs();
        const auto period = static_cast<std::size_t>(now / kPeriodMs);
        if (worst.size() <= period) {
            worst.resize(period + 1, 0);
            raw.resize(period + 1, 0);
        }
        raw[period] = std::max(raw[period], now - last - kTickMs);
        worst[period] = std::max(worst[period], now - last - kTickMs - (queued - lastQueued));
        last = now;
        lastQueued = queued;
    });
    tick.start(kTickMs);
    // The shipped period, three times over.
    ASSERT_TRUE(WaitFor([&] { return Starts() >= 4; }, 60000));
    tick.stop();
    worst.resize(3);
    raw.resize(3);
    std::printf(
        "event-loop delay in three keep-alive periods: at most %lld, %lld, %lld ms (%lld, %lld, "
        "%lld ms with the time the machine's load kept the thread waiting to run)\n",
        static_cast<long long>(worst[0]), static_cast<long long>(worst[1]),
        static_cast<long long>(worst[2]), static_cast<long long>(raw[0]),
        static_cast<long long>(raw[1]), static_cast<long long>(raw[2]));
    // What the test tells apart: a thread that waits for the new server's second, or blocks
    // on a process, holds up the loop for a second or more; a busy machine delays it by tens
    // of milliseconds, now and then over a hundred (its paging and caches are not in the
    // scheduler's figures). Half a second is far from both.
    EXPECT_LT(*std::max_element(worst.begin(), worst.end()), kBlockedMs);
    // At most one start a period.
    EXPECT_LE(Starts() - 1, clock.elapsed() / kPeriodMs + 1);
    EXPECT_TRUE(testsupport::ReadFile(starts).find("-startbt") != std::string::npos);
}

}  // namespace
