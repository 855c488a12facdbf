// Network sources: an HTTP server that answers byte ranges is played, sought far ahead with a
// fresh range request, and, when it cannot keep up, reported as buffering.
#include <algorithm>

#include "engine_fixture.h"
#include "range_http_server.h"
#include "testsupport/temp_dir.h"

namespace aplayer::test {
namespace {

using Kind = RecordedEvent::Kind;
using namespace std::chrono_literals;

long long FileSize(const std::string& path) {
    return static_cast<long long>(testsupport::ReadFile(path).size());
}

TEST_F(EngineTest, HttpSourcePlaysAndSeeksWithRangeRequest) {
    // The test file is small: 50 s ahead is less than a megabyte, which the network layer
    // may choose to read through on the open connection rather than ask for anew, depending
    // on how far the kernel has grown the socket's buffer. Its threshold is pinned here so
    // that the far seek always takes a new request; everything else is as shipped.
    std::string error;
    engine_ = MpvEngine::Create(
        &recorder_, {{"vo", "null"}, {"ao", "null"}, {"stream-lavf-o", "short_seek_size=65536"}},
        &error);
    ASSERT_TRUE(engine_) << error;
    RangeHttpServer server(Media().longVideo);
    OpenAndPlay(server.Url("long.mp4"));
    EXPECT_NEAR(durationAtOpen_, 60000, 100);

    // The index spans the whole file.
    const std::string index = engine_->GetConfig(116);
    const std::string last = index.substr(index.rfind(';') + 1);
    EXPECT_EQ(last, std::to_string(engine_->DurationMs()) + "-" +
                        std::to_string(FileSize(Media().longVideo)));

    const auto seekTime = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine_->SetPosition(50000));
    ASSERT_TRUE(PumpUntil([&] { return recorder_.Count(Kind::kSeekCompleted) == 1; }));
    EXPECT_NEAR(recorder_.Last(Kind::kSeekCompleted)->a, 50000, 250);
    ASSERT_TRUE(PumpUntil([&] { return engine_->PositionMs() > 50300; }));

    // The data at the target came from a new request, not from reading the whole file first.
    const auto requests = server.Requests();
    const long long half = FileSize(Media().longVideo) / 2;
    EXPECT_TRUE(std::any_of(
        requests.begin(), requests.end(),
        [&](const auto& r) { return r.when >= seekTime && r.hasRange && r.rangeStart > half; }))
        << requests.size() << " requests";
    EXPECT_EQ(engine_->State(), kStatePlaying);
}

TEST_F(EngineTest, StarvedHttpSourceReportsBuffering) {
    RangeHttpServer server(Media().longVideo);
    int bufferStateWhileWaiting = -2;
    const auto autoPlay = recorder_.react;
    recorder_.react = [&](const RecordedEvent& e) {
        autoPlay(e);
        if (e.kind == Kind::kStateChanged && e.b == kStateBuffering)
            bufferStateWhileWaiting = engine_->BufferState();
    };
    // Half the media's rate: playback soon catches up with the cache and waits.
    server.SetRateLimit(FileSize(Media().longVideo) / 60 / 2);
    engine_->Open(server.Url("long.mp4"));
    ASSERT_TRUE(PumpUntil([&] { return recorder_.ReachedState(kStateBuffering); }, 60s));
    EXPECT_GE(bufferStateWhileWaiting, 0);
    EXPECT_LT(bufferStateWhileWaiting, 100);
    const auto* buffer = recorder_.Last(Kind::kBuffer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_LT(buffer->a, 100);

    server.SetRateLimit(0);
    const std::size_t waiting = Mark();
    ASSERT_TRUE(PumpUntil([&] { return recorder_.ReachedState(kStatePlaying, waiting); }, 30s));
    EXPECT_EQ(recorder_.Last(Kind::kBuffer)->a, 100);
    EXPECT_EQ(engine_->BufferState(), -1);
}

// A seek into what the source has not delivered yet: while it waits, the wait is reported as
// buffering that moves on as the data arrives, and 100 comes as playback restarts.
TEST_F(EngineTest, ASeekThatWaitsForDataReportsHowFarTheReadHasCome) {
    RangeHttpServer server(Media().longVideo);
    // The media's own rate from the start: the engine's read-ahead cannot have reached the
    // target before the seek (a fast open let it fetch the whole file now and then), and the
    // read from the key frame before the target to the target takes seconds.
    server.SetRateLimit(FileSize(Media().longVideo) / 60);
    OpenAndPlay(server.Url("long.mp4"));
    const std::size_t from = Mark();
    ASSERT_TRUE(engine_->SetPosition(45000));
    int whileWaiting = -2;
    ASSERT_TRUE(PumpUntil([&] {
        if (engine_->BufferState() > 0) whileWaiting = engine_->BufferState();
        return recorder_.Count(Kind::kSeekCompleted) == 1;
    }));
    std::vector<int> percents;
    std::size_t completed = 0;
    for (std::size_t i = from; i < recorder_.events.size(); ++i) {
        if (recorder_.events[i].kind == Kind::kBuffer) percents.push_back(recorder_.events[i].a);
        if (recorder_.events[i].kind == Kind::kSeekCompleted) completed = percents.size();
    }
    ASSERT_GE(percents.size(), 4u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GT(percents[percents.size() - 2], percents.front());
    EXPECT_LT(percents.front(), 50);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(completed, percents.size());  // the 100 comes before the completion
    EXPECT_GT(whileWaiting, 0);
    EXPECT_LT(whileWaiting, 100);
    EXPECT_EQ(engine_->BufferState(), -1);
}

}  // namespace
}  // namespace aplayer::test
