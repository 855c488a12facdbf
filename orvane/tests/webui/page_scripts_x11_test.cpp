// An advertisement page whose scripts never end, in the player made the way a host makes it:
// each endless run is ended at the bound, the event loop answers again, and the page's later
// scripts, the bridge and the player's own pages work on. The engine takes its bound once per
// process, as its first page or setting is made, so the player runs in a process of its own
// (a death test that starts this program afresh) in which nothing made a page before it.
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "browser_page.h"
#include "main_widget_fixture.h"
#include "page_scripts.h"

namespace {

using namespace main_widget_testing;
using Clock = std::chrono::steady_clock;

// The first endless run starts right after the page's own script, the way that defeated the
// engine's watchdog most often; the second swallows every exception it can; the last script
// reports which ran, through the page and through the bridge.
const char kEndlessPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>loading</title></head><body><script>
var ran = [];
setTimeout(function () { ran.push('first'); while (true) {} }, 0);
setTimeout(function () { ran.push('second'); for (;;) { try { while (true) {} } catch (e) {} } }, 4500);
setTimeout(function () {
  document.title = 'later ' + ran.join(',');
  JsExtObj.OpenWindow('http://127.0.0.1:9/later');
}, 9000);
</script></body></html>)";

// Longer than any wait of the scenario: the event loop of a process whose script was never
// ended answers no more, and only another thread can tell.
constexpr auto kNoAnswerLimit =
    std::chrono::milliseconds(kPageScriptLimitMs) + std::chrono::seconds(20);

class PageScriptsTest : public MainWidgetTest {
protected:
    // Plays the endless page in this process and ends it: 0 when every expectation held,
    // else 1, or 2 when the event loop stopped answering; what it saw goes to stderr.
    [[noreturn]] void RunEndlessPage() {
        std::atomic<long long> lastBeat{Now()};
        std::atomic<bool> done{false};
        std::thread guard([&] {
            while (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (Now() - lastBeat > kNoAnswerLimit.count()) {
                    std::fprintf(stderr, "the event loop did not answer for %lld ms\n",
                                 static_cast<long long>(kNoAnswerLimit.count()));
                    std::fflush(stderr);
                    std::_Exit(2);
                }
            }
        });
        testsupport::WriteFile(temp.file("site/endless.html"), kEndlessPage);
        StartService({"--root", temp.file("site")});
        MakeControl();
        control->resize(800, 600);
        control->show();

        // The gaps between the beats of a timer of the event loop.
        std::vector<long long> stalls;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const long long now = Now();
            if (now - lastBeat > 500) stalls.push_back(now - lastBeat);
            lastBeat = now;
        });
        beat.start(20);
        lastBeat = Now();
        main->ShowAd(QString::fromStdString(service->Url("endless.html")));
        QWebView* ad = Child<QWebView>("adWebView");
        const bool later = WaitFor([&] { return ad->title().startsWith("later"); }, 30000);
        const bool bridged =
            WaitFor([&] { return BrowserLog() == "http://127.0.0.1:9/later\n"; }, 5000);
        // The player's own page, from its own file server, loads and runs its scripts.
        BrowserPage home;
        const bool ownPage = WaitFor([&] {
            return home.page()
                       ->mainFrame()
                       ->evaluateJavaScript("document.body ? 6 * 7 : 0")
                       .toInt() == 42;
        });
        done = true;
        guard.join();

        std::fprintf(stderr,
                     "title \"%s\", bridge %d, own page %d, stalls (ms):", qPrintable(ad->title()),
                     bridged, ownPage);
        for (const long long stall : stalls) std::fprintf(stderr, " %lld", stall);
        std::fprintf(stderr, "\n");
        // Each endless run held the loop for about the bound, and nothing much longer.
        const auto held = std::count_if(stalls.begin(), stalls.end(), [](long long stall) {
            return stall >= kPageScriptLimitMs * 9 / 10;
        });
        const bool answered = std::all_of(stalls.begin(), stalls.end(), [](long long stall) {
            return stall <= kPageScriptLimitMs + 3000;
        });
        const bool ok = later && ad->title() == "later first,second" && bridged && ownPage &&
                        held == 2 && answered;
        std::fflush(stderr);
        std::_Exit(ok ? 0 : 1);
    }

    static long long Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   Clock::now().time_since_epoch())
            .count();
    }
};

TEST_F(PageScriptsTest, EndlessScriptsOfAnAdvertisementPageAreEndedAtTheBoundAndThePlayerGoesOn) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The child runs this test again from its start and ends without its destructors: what it
    // makes in the temporary folder goes with this run's folder.
    testsupport::ScopedEnv childTemp("TMPDIR", temp.path());
    EXPECT_EXIT(RunEndlessPage(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
