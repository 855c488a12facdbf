// The engine against a second BitTorrent session on 127.0.0.1: downloads, magnet links,
// piece priorities, rate limits and upload-only tasks.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <libtorrent/bdecode.hpp>
#include <set>
#include <thread>
#include <vector>

#include "kvbt_api.h"
#include "kvbt_downloader_info.h"
#include "loopback_engine.h"
#include "loopback_seeder.h"
#include "loopback_tracker.h"
#include "testsupport/loopback.h"
#include "testsupport/media.h"
#include "testsupport/temp_dir.h"

using Clock = std::chrono::steady_clock;
using testsupport::TempDir;
using testsupport::WaitUntil;

namespace {

constexpr auto kTransferLimit = std::chrono::seconds(30);

class TransferEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(kvbt_testing::StartLoopbackEngine(testsupport::FreeLoopbackPort()), 0);
    }
    void TearDown() override { KvBT_Shutdown(); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new TransferEnvironment);

// One generated file, its torrent and a seeder for it.
struct Source {
    TempDir dir;
    std::string file;
    std::string torrent;
    std::string bytes;
    int pieceSize;
    std::unique_ptr<kvbt_testing::LoopbackSeeder> seeder;

    Source(long long size, int pieceSize, int seederUploadLimit = 0)
        : file(dir.path() + "/src/movie.mp4"),
          torrent(dir.file("movie.torrent")),
          pieceSize(pieceSize) {
        std::filesystem::create_directories(dir.path() + "/src");
        EXPECT_TRUE(testsupport::MakeRandomFile(file, size, 7));
        bytes = testsupport::ReadFile(file);
        EXPECT_TRUE(kvbt_testing::MakeTorrent(file, pieceSize, torrent));
        seeder = std::make_unique<kvbt_testing::LoopbackSeeder>(seederUploadLimit);
        EXPECT_TRUE(seeder->Seed(torrent, dir.path() + "/src"));
    }
    std::string Piece(int index) const {
        return bytes.substr(static_cast<std::size_t>(index) * pieceSize, pieceSize);
    }
};

std::vector<unsigned char> Status(KvBTHandle task, int* held = nullptr) {
    const int count = KvBT_Downloader_GetPieceCount(task);
    std::vector<unsigned char> status(static_cast<std::size_t>(count > 0 ? count : 0));
    int h = 0;
    KvBT_Downloader_GetPiecesStatus(task, status.data(), count, &h);
    if (held != nullptr) *held = h;
    return status;
}

std::string ReadAt(const std::string& path, std::size_t offset, std::size_t length) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string data(length, '\0');
    in.read(&data[0], static_cast<std::streamsize>(length));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

std::string FilePath(KvBTHandle task, int index) {
    char buffer[1024];
    int length = sizeof buffer;
    if (KvBT_Downloader_GetFilePathName(task, index, buffer, &length, 1) != 0) return "";
    return std::string(buffer, static_cast<std::size_t>(length));
}

KvBTHandle StartDownload(const Source& source, const std::string& saveFolder) {
    KvBTHandle task = KvBT_Downloader_Initialize(source.torrent.c_str(), saveFolder.c_str(),
                                                 (saveFolder + "/movie.kvbt").c_str(), 1, 1, 0,
                                                 nullptr, "movie.dat", 0, 0);
    if (task == nullptr) return nullptr;
    KvBT_Downloader_AddPeerSource(task, "127.0.0.1", source.seeder->Port());
    return task;
}

// The rates of a running transfer over three one-second steps. libtorrent's limiter banks
// the quota that goes unused while the other side is still ramping up (up to three seconds'
// worth) and lets it out in one burst, a second or more after the first byte depending on
// how fast the link was set up and how loaded the machine is; the burst spoils a step or two.
std::vector<double> MeasureRates(const std::function<long long()>& done) {
    EXPECT_TRUE(
        WaitUntil([&] { return done() > 0; }, kTransferLimit, std::chrono::milliseconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::vector<double> steps;
    long long before = done();
    auto start = Clock::now();
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long long bytes = done();
        const auto now = Clock::now();
        steps.push_back(static_cast<double>(bytes - before) /
                        std::chrono::duration<double>(now - start).count());
        before = bytes;
        start = now;
    }
    return steps;
}

// The limit caps the rate within 20% in a step the banked burst left alone; the lower bound
// only shows that the transfer was not starved (a slow, instrumented build does not always
// reach the limit), and fails too when nothing limits it: the file is then done before the
// first step.
void ExpectLimited(const std::vector<double>& rates, int limit) {
    EXPECT_LE(*std::min_element(rates.begin(), rates.end()), limit * 1.2);
    EXPECT_GE(*std::max_element(rates.begin(), rates.end()), limit * 0.5);
}

}  // namespace

TEST(KvBTTransfer, HeldPiecesAreReadableAndMatchTheSource) {
    Source source(3 * 1024 * 1024 + 12345, 32768);
    TempDir save;
    KvBTHandle task = StartDownload(source, save.path());
    ASSERT_NE(task, nullptr);
    const int count = KvBT_Downloader_GetPieceCount(task);
    ASSERT_EQ(count, static_cast<int>((source.bytes.size() + 32767) / 32768));
    KvBT_Downloader_SetDownloadSequence(task, 1);
    ASSERT_EQ(KvBT_Downloader_Resume(task), 0);
    const std::string path = FilePath(task, 0);

    // Every piece is read back from the file the moment it is reported held.
    std::set<int> verified;
    const auto deadline = Clock::now() + kTransferLimit;
    int held = 0;
    while (static_cast<int>(verified.size()) < count && Clock::now() < deadline) {
        const auto status = Status(task, &held);
        for (int i = 0; i < count; ++i) {
            if (!status[static_cast<std::size_t>(i)] || verified.count(i)) continue;
            ASSERT_EQ(ReadAt(path, static_cast<std::size_t>(i) * 32768, 32768), source.Piece(i))
                << "piece " << i;
            verified.insert(i);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(static_cast<int>(verified.size()), count);
    EXPECT_EQ(held, count);

    std::vector<unsigned char> block(kvbt_info::kSize);
    ASSERT_EQ(KvBT_GetDownloaderInfo(task, block.data()), 0);
    const auto total = static_cast<std::int64_t>(source.bytes.size());
    EXPECT_EQ(kvbt_info::ReadInt64(block.data(), kvbt_info::kTotalSize), total);
    EXPECT_EQ(kvbt_info::ReadInt64(block.data(), kvbt_info::kBytesHeld), total);
    EXPECT_GE(kvbt_info::ReadInt64(block.data(), kvbt_info::kBytesDownloaded), total);
    EXPECT_EQ(kvbt_info::ReadInt32(block.data(), kvbt_info::kPiecesHeld), count);
    EXPECT_EQ(kvbt_info::ReadInt32(block.data(), kvbt_info::kPieceCount), count);
    EXPECT_EQ(kvbt_info::ReadInt32(block.data(), kvbt_info::kPieceLength), 32768);

    // Release keeps what was downloaded.
    EXPECT_EQ(KvBT_Downloader_Release(task, 0), 0);
    EXPECT_EQ(testsupport::ReadFile(path), source.bytes);
}

TEST(KvBTTransfer, MagnetTaskFetchesMetadataFromAPeer) {
    Source source(600000, 16384);
    TempDir save;
    const std::string magnet = kvbt_testing::MagnetOf(source.torrent);
    KvBTHandle task = KvBT_Downloader_Initialize_FromUrl(
        magnet.c_str(), save.path().c_str(), save.file("m.kvbt").c_str(), 1, 0, "m.dat", 0, 0);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(KvBT_Downloader_GetState(task), KVBT_STATE_METADATA);
    EXPECT_EQ(KvBT_Downloader_GetPieceCount(task), 0);
    ASSERT_EQ(KvBT_Downloader_AddPeerSource(task, "localhost", source.seeder->Port()), 0);
    ASSERT_TRUE(WaitUntil([&] { return KvBT_Downloader_GetState(task) == KVBT_STATE_READY; },
                          kTransferLimit));
    EXPECT_EQ(KvBT_Downloader_GetFileCount(task), 1);
    EXPECT_EQ(KvBT_Downloader_GetFileSize(task, 0), 600000);
    EXPECT_EQ(KvBT_Downloader_GetPieceSize(task), 16384);
    const std::string saved = save.file("saved.torrent");
    ASSERT_EQ(KvBT_Downloader_SaveTorrentFile(task, saved.c_str(), 0), 0);
    EXPECT_EQ(kvbt_testing::MagnetOf(saved), magnet);
    // Not paused: the data follows the metadata.
    EXPECT_TRUE(WaitUntil(
        [&] {
            int held = 0;
            Status(task, &held);
            return held == KvBT_Downloader_GetPieceCount(task);
        },
        kTransferLimit));
    EXPECT_EQ(testsupport::ReadFile(FilePath(task, 0)), source.bytes);
    EXPECT_EQ(KvBT_Downloader_Release(task, 0), 0);
}

// libtorrent opens the files of a torrent itself and follows links on the way. The engine lets
// it write only in a save folder no other user can change, where every name of the torrent
// leads to a regular file of the user's or to nothing yet: a link there, whoever made it, is
// never written through, whether the names come with the torrent file or later with a magnet
// link's metadata.
TEST(KvBTTransfer, NoDownloadIsWrittenThroughALinkOrIntoAFolderOthersCanChange) {
    Source source(200000, 16384);
    const std::string kept = "the user's own words\n";
    const struct {
        const char* name;
        bool magnet;
        std::function<void(const std::string& save, const std::string& precious)> plant;
        const char* said;  // part of the engine's line on stderr
    } rows[] = {
        {"a link at the file's name", false,
         [](const std::string& save, const std::string& precious) {
             ASSERT_EQ(::symlink(precious.c_str(), (save + "/movie.mp4").c_str()), 0);
         },
         "movie.mp4 is a link"},
        {"a link at the name a magnet link's metadata brings", true,
         [](const std::string& save, const std::string& precious) {
             ASSERT_EQ(::symlink(precious.c_str(), (save + "/movie.mp4").c_str()), 0);
         },
         "movie.mp4 is a link"},
        {"a FIFO at the file's name", false,
         [](const std::string& save, const std::string&) {
             ASSERT_EQ(::mkfifo((save + "/movie.mp4").c_str(), 0600), 0);
         },
         "movie.mp4 is not a regular file"},
        {"a save folder all can write to", false,
         [](const std::string& save, const std::string&) { ::chmod(save.c_str(), 0777); },
         "the save folder is refused"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir save, home;
        const std::string precious = home.file("precious.txt");
        testsupport::WriteFile(precious, kept);
        row.plant(save.path(), precious);
        testing::internal::CaptureStderr();
        KvBTHandle task = nullptr;
        if (!row.magnet) {
            task = StartDownload(source, save.path());
            EXPECT_EQ(task, nullptr);
        } else {
            const std::string magnet = kvbt_testing::MagnetOf(source.torrent);
            task = KvBT_Downloader_Initialize_FromUrl(magnet.c_str(), save.path().c_str(),
                                                      save.file("m.kvbt").c_str(), 1, 0, "", 0, 0);
            ASSERT_NE(task, nullptr);
            KvBT_Downloader_AddPeerSource(task, "127.0.0.1", source.seeder->Port());
            EXPECT_TRUE(
                WaitUntil([&] { return KvBT_Downloader_GetState(task) != KVBT_STATE_METADATA; },
                          kTransferLimit));
            // Refused: the task is gone, and with it every file it could have written.
            EXPECT_EQ(KvBT_Downloader_GetState(task), KVBT_STATE_UNKNOWN);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("KvBT: the torrent's files are not written: "), std::string::npos)
            << said;
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
        if (task != nullptr) KvBT_Downloader_Release(task, 0);
        EXPECT_TRUE(testsupport::ReadFile(precious) == kept) << "the linked file was written";
    }
}

TEST(KvBTTransfer, UrgentPiecesComeFirstAndSkippedPiecesNever) {
    // A slow seeder makes the order visible: 64 pieces of 16 KiB at 256 KiB/s.
    Source source(64 * 16384, 16384, 256 * 1024);
    TempDir save;
    KvBTHandle task = StartDownload(source, save.path());
    ASSERT_NE(task, nullptr);
    std::set<int> urgent{40, 41, 42, 43};
    for (int i = 0; i < 64; ++i) {
        const int priority = urgent.count(i) ? 2 : (i < 16 ? 0 : 1);
        ASSERT_EQ(KvBT_Downloader_SetPiecePrioritize(task, i, priority, 0), 0);
    }
    ASSERT_EQ(KvBT_Downloader_ApplyPrioritize(task), 0);
    ASSERT_EQ(KvBT_Downloader_Resume(task), 0);

    // Requests are pipelined and a peer's disk may answer a few out of order, so a normal
    // piece or two may slip in; without priorities the four would come among the last.
    int normalHeldWhenUrgentDone = -1;
    const bool done = WaitUntil(
        [&] {
            const auto status = Status(task);
            int urgentHeld = 0, normalHeld = 0;
            for (int i = 16; i < 64; ++i) {
                if (!status[static_cast<std::size_t>(i)]) continue;
                if (urgent.count(i)) {
                    ++urgentHeld;
                } else {
                    ++normalHeld;
                }
            }
            if (urgentHeld == 4 && normalHeldWhenUrgentDone < 0) {
                normalHeldWhenUrgentDone = normalHeld;
            }
            return urgentHeld + normalHeld == 48;
        },
        kTransferLimit, std::chrono::milliseconds(2));
    ASSERT_TRUE(done);
    EXPECT_GE(normalHeldWhenUrgentDone, 0);
    EXPECT_LE(normalHeldWhenUrgentDone, 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto status = Status(task);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(status[static_cast<std::size_t>(i)], 0) << i;

    // Lifting the skip lets the rest arrive.
    for (int i = 0; i < 16; ++i) KvBT_Downloader_SetPiecePrioritize(task, i, 1, 0);
    KvBT_Downloader_ApplyPrioritize(task);
    EXPECT_TRUE(WaitUntil(
        [&] {
            int held = 0;
            Status(task, &held);
            return held == 64;
        },
        kTransferLimit));
    EXPECT_EQ(KvBT_Downloader_Release(task, 0), 0);
}

TEST(KvBTTransfer, TheFirstUrgentPieceComesFirst) {
    // A stream waits for the first of its urgent pieces; libtorrent takes the pieces of one
    // priority in no set order. A slow seeder makes the order visible.
    Source source(32 * 65536, 65536, 512 * 1024);
    TempDir save;
    KvBTHandle task = StartDownload(source, save.path());
    ASSERT_NE(task, nullptr);
    // Pieces 16 to 31 urgent, the rest skipped: left to chance, 16 would come first once in
    // sixteen times.
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(KvBT_Downloader_SetPiecePrioritize(task, i, i >= 16 ? 2 : 0, 0), 0);
    }
    ASSERT_EQ(KvBT_Downloader_ApplyPrioritize(task), 0);
    ASSERT_EQ(KvBT_Downloader_Resume(task), 0);
    std::set<int> firstHeld;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto status = Status(task);
            for (int i = 16; i < 32; ++i) {
                if (status[static_cast<std::size_t>(i)]) firstHeld.insert(i);
            }
            return !firstHeld.empty();
        },
        kTransferLimit, std::chrono::milliseconds(1)));
    EXPECT_EQ(firstHeld.count(16), 1u) << "piece " << *firstHeld.begin() << " came first";
    EXPECT_EQ(KvBT_Downloader_Release(task, 0), 0);
}

TEST(KvBTTransfer, PerTaskDownloadLimitHolds) {
    // Larger than the measured seconds carry at the limit.
    Source source(16 * 1024 * 1024, 65536);
    TempDir save;
    KvBTHandle task = StartDownload(source, save.path());
    ASSERT_NE(task, nullptr);
    const int limit = 1024 * 1024;
    ASSERT_EQ(KvBT_Downloader_SetDownloadLimit(task, limit), 0);
    ASSERT_EQ(KvBT_Downloader_Resume(task), 0);
    auto heldBytes = [&] {
        int held = 0;
        Status(task, &held);
        return static_cast<long long>(held) * 65536;
    };
    // Bytes received, as the information block reports them (held pieces lag behind the
    // disk's flushes and would blur a short window).
    const std::vector<double> rates = MeasureRates([&] {
        std::vector<unsigned char> block(kvbt_info::kSize);
        KvBT_GetDownloaderInfo(task, block.data());
        return static_cast<long long>(
            kvbt_info::ReadInt64(block.data(), kvbt_info::kBytesDownloaded));
    });
    ExpectLimited(rates, limit);
    EXPECT_LT(heldBytes(), static_cast<long long>(source.bytes.size()));
    // Without the limit the rest follows.
    ASSERT_EQ(KvBT_Downloader_SetDownloadLimit(task, 0), 0);
    EXPECT_TRUE(
        WaitUntil([&] { return heldBytes() == static_cast<long long>(source.bytes.size()); },
                  kTransferLimit));
    EXPECT_EQ(KvBT_Downloader_Release(task, 0), 0);
}

TEST(KvBTTransfer, UploadOnlyTaskServesAnotherPeerWithinTheEngineLimit) {
    // Larger than the measured seconds carry at the limit.
    Source source(16 * 1024 * 1024, 65536);
    // The engine seeds the source's own files as an upload-only task.
    KvBTHandle task =
        KvBT_Downloader_Initialize(source.torrent.c_str(), (source.dir.path() + "/src").c_str(), "",
                                   1, 1, 0, nullptr, "", 0, 0);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(KvBT_Downloader_SetOnlyUpload(task, 1), 0);
    ASSERT_TRUE(
        WaitUntil([&] { return KvBT_Downloader_GetState(task) == KVBT_STATE_UPLOAD_READY; }));
    ASSERT_EQ(KvBT_Downloader_Resume(task), 0);
    const int limit = 1024 * 1024;
    ASSERT_EQ(KvBT_SetUploadSpeedLimit(limit), 0);

    source.seeder.reset();  // only the engine has the data now
    kvbt_testing::LoopbackSeeder fetcher;
    TempDir into;
    ASSERT_TRUE(fetcher.Fetch(source.torrent, into.path(), 0));
    ASSERT_EQ(KvBT_Downloader_AddPeerSource(task, "127.0.0.1", fetcher.Port()), 0);
    const std::vector<double> rates = MeasureRates([&] { return fetcher.BytesDone(); });
    ExpectLimited(rates, limit);
    ASSERT_EQ(KvBT_SetUploadSpeedLimit(0), 0);  // 0: unlimited
    EXPECT_TRUE(WaitUntil([&] { return fetcher.Complete(); }, kTransferLimit));
    // A piece counts as held before its bytes have reached the file.
    EXPECT_TRUE(WaitUntil([&] {
        return testsupport::ReadFile(into.path() + "/movie.mp4") == source.bytes;
    })) << "the fetched file is not the seeded one";
    EXPECT_EQ(KvBT_Downloader_Release(task, 0), 0);
    // Release keeps the files it seeded.
    EXPECT_EQ(testsupport::ReadFile(source.file), source.bytes);
}

namespace {

// The announce a client sends, and the whole reply (the tracker closes after answering).
std::string Announce(const std::string& announceUrl) {
    const std::string hostPort = announceUrl.substr(7, announceUrl.find('/', 7) - 7);
    const int port = std::stoi(hostPort.substr(hostPort.find(':') + 1));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval limit{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const std::string request =
        "GET /announce?info_hash=%01%02&port=6881&compact=1 HTTP/1.1\r\n"
        "Host: " +
        hostPort + "\r\n\r\n";
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

}  // namespace

// A client asks for the compact peer list, and libtorrent connects at once only to peers
// that come in it (a peer named by a string is looked up as a host name and waits).
TEST(KvBTTransfer, LoopbackTrackerNamesItsSeederInCompactForm) {
    for (const int peerPort : {6881, 65535, 256}) {
        kvbt_testing::LoopbackTracker tracker(peerPort);
        ASSERT_TRUE(tracker.Listening());
        const std::string reply = Announce(tracker.AnnounceUrl());
        const auto bodyAt = reply.find("\r\n\r\n");
        ASSERT_NE(bodyAt, std::string::npos) << reply;
        const std::string body = reply.substr(bodyAt + 4);
        lt::error_code ec;
        const lt::bdecode_node answer = lt::bdecode(body, ec);
        ASSERT_FALSE(ec) << body;
        ASSERT_EQ(answer.type(), lt::bdecode_node::dict_t);
        const lt::bdecode_node peers = answer.dict_find_string("peers");
        ASSERT_TRUE(peers) << body;
        const std::string compact(peers.string_value());
        ASSERT_EQ(compact.size(), 6u) << peerPort;
        EXPECT_EQ(compact.substr(0, 4), std::string("\x7f\x00\x00\x01", 4));
        EXPECT_EQ(
            (static_cast<unsigned char>(compact[4]) << 8) | static_cast<unsigned char>(compact[5]),
            peerPort);
    }
}
