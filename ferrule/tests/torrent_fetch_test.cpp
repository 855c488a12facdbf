#include "torrent_fetch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>

#include "testsupport/foreign_listener.h"
#include "testsupport/hostile_files.h"
#include "testsupport/other_user.h"
#include "testsupport/temp_dir.h"

namespace {

TEST(TorrentFileTest, OnlyARegularFileHoldingATorrentCountsAndNothingElseIsWaitedOn) {
    testsupport::TempDir temp;
    testsupport::WriteFile(temp.file("good.torrent"), "d4:infod4:name1:aee");
    testsupport::WriteFile(temp.file("trailing.torrent"), "d4:infod4:name1:aeex");
    EXPECT_TRUE(IsTorrentFile(temp.file("good.torrent")));
    EXPECT_FALSE(IsTorrentFile(temp.file("trailing.torrent")));
    for (const auto& hostile : testsupport::MakeHostileFiles(temp.path())) {
        bool torrent = true;
        EXPECT_TRUE(
            testsupport::ReturnsWithin([&] { torrent = IsTorrentFile(hostile.path); }, temp.path()))
            << hostile.what;
        EXPECT_FALSE(torrent) << hostile.what;
    }
}

// A torrent, and a server's whole answer with it.
const std::string torrent = "d4:infod4:name1:aee";
const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(torrent.size()) +
                           "\r\nConnection: close\r\n\r\n" + torrent;

TEST(TorrentFetchTest, ALoopbackServerIsAskedOnlyWhenItIsThisUsersOwn) {
    testsupport::TempDir temp;
    const std::atomic<bool> abort{false};
    const auto Url = [](int port) {
        return "http://127.0.0.1:" + std::to_string(port) + "/btroot/L3RtcC9hLnRvcnJlbnQ=";
    };

    testsupport::ForeignListener own(::geteuid(), 0, answer);
    ASSERT_GT(own.Port(), 0);
    EXPECT_TRUE(FetchTorrentFile({Url(own.Port())}, temp.file("own.torrent"), 10000, abort));
    EXPECT_EQ(testsupport::ReadFile(temp.file("own.torrent")), torrent);
    EXPECT_NE(own.Events(1).find('b'), std::string::npos);

    if (!testsupport::CanActAsOtherUsers()) GTEST_SKIP() << "needs root to listen as another user";
    // Another user's listener, on the port the player's file server would have: the torrent
    // is not asked of it, and the next URL is tried.
    testsupport::ForeignListener other(testsupport::kOtherUserId, 0, answer);
    ASSERT_GT(other.Port(), 0);
    EXPECT_FALSE(FetchTorrentFile({Url(other.Port())}, temp.file("other.torrent"), 10000, abort));
    EXPECT_FALSE(std::filesystem::exists(temp.file("other.torrent")));
    EXPECT_TRUE(FetchTorrentFile({Url(other.Port()), Url(own.Port())}, temp.file("next.torrent"),
                                 10000, abort));
    EXPECT_EQ(other.Events(2), "aacc");
}

// A proxy that the environment names is the user's choice, whoever runs it (a system proxy
// runs as an account of its own): requests for other hosts go through it. Loopback hosts are
// asked directly, so the check above always judges the server the request is for.
TEST(TorrentFetchTest, AProxyOfTheUsersChoiceTakesOtherHostsAndLoopbackIsAskedDirectly) {
    if (!testsupport::CanActAsOtherUsers()) GTEST_SKIP() << "needs root to listen as another user";
    testsupport::TempDir temp;
    const std::atomic<bool> abort{false};
    testsupport::ForeignListener proxy(testsupport::kOtherUserId, 0, answer);
    testsupport::ForeignListener own(::geteuid(), 0, answer);
    ASSERT_GT(proxy.Port(), 0);
    ASSERT_GT(own.Port(), 0);
    testsupport::ScopedEnv http("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
    testsupport::ScopedEnv none("no_proxy", "");
    // A documentation address, which only the proxy can answer for.
    EXPECT_TRUE(FetchTorrentFile({"http://192.0.2.1/a.torrent"}, temp.file("proxied.torrent"),
                                 10000, abort));
    EXPECT_EQ(testsupport::ReadFile(temp.file("proxied.torrent")), torrent);
    EXPECT_TRUE(FetchTorrentFile({"http://127.0.0.1:" + std::to_string(own.Port()) + "/a"},
                                 temp.file("direct.torrent"), 10000, abort));
    EXPECT_NE(own.Events(1).find('b'), std::string::npos);
    const std::string proxied = proxy.Events(1);
    EXPECT_EQ(std::count(proxied.begin(), proxied.end(), 'a'), 1) << proxied;  // the first only
}

}  // namespace
