// The timers the web engine's script watchdog runs on, made the way the engine makes them: a
// work item of the engine's class starts a timer on the script's thread and moves to the
// watchdog's thread. With page scripts bounded, none fires before its deadline; one that fired
// early would leave an endless script running for good.
#include "page_scripts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimerEvent>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

using Clock = std::chrono::steady_clock;

// The engine's class, as the engine declares it.
namespace WTF {
class WorkQueue {
public:
    class WorkItemQt;
};

class WorkQueue::WorkItemQt : public QObject {
    Q_OBJECT

public:
    explicit WorkItemQt(Clock::time_point deadline) : deadline_(deadline) {}
    std::atomic<bool> fired{false};
    std::atomic<bool> early{false};

protected:
    void timerEvent(QTimerEvent* event) override {
        early = Clock::now() < deadline_;
        killTimer(event->timerId());
        fired = true;
    }

private:
    Clock::time_point deadline_;
};
}  // namespace WTF

namespace {

TEST(PageScriptsTest, TheScriptWatchdogsTimersNeverFireBeforeTheirDeadlines) {
    BoundPageScripts();
    QThread watchdogThread;
    watchdogThread.start();
    std::vector<std::unique_ptr<WTF::WorkQueue::WorkItemQt>> items;
    // Intervals of every kind Qt keeps coarse, each started at another point of the second.
    for (int interval = 21; interval < 400; interval += 9) {
        // The engine reckons the deadline first and then starts the timer, in whole ms.
        const auto deadline = Clock::now() + std::chrono::milliseconds(interval);
        items.push_back(std::make_unique<WTF::WorkQueue::WorkItemQt>(deadline));
        items.back()->startTimer(interval);
        items.back()->moveToThread(&watchdogThread);
        QThread::usleep(137);
    }
    const auto limit = Clock::now() + std::chrono::seconds(10);
    for (const auto& item : items)
        while (!item->fired && Clock::now() < limit) QThread::msleep(5);
    watchdogThread.quit();
    watchdogThread.wait();
    int early = 0;
    for (const auto& item : items) {
        ASSERT_TRUE(item->fired);
        early += item->early ? 1 : 0;
    }
    EXPECT_EQ(early, 0) << "of " << items.size() << " timers";
}

}  // namespace

#include "page_scripts_test.moc"
