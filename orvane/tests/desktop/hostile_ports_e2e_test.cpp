// Another user of the machine who holds every port of the stream server's range, and every port
// the system would hand out beside them, each serving a video of its own: the user's torrent
// play sends that user nothing and shows nothing of theirs, it ends on the main page, and once
// the ports are free again the next play streams through a BT server of the user's own.
//
// The other user takes thousands of ports, so the scenario runs in a network namespace of its
// own (a copy of this program started through `unshare --net`), where it takes none from the
// machine's other programs, other tests running beside it among them. Needs root for both the
// namespace and the second user; skipped otherwise.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bt_server_main.h"
#include "bt_server_test_support.h"
#include "desktop_player_process.h"
#include "loopback_seeder.h"
#include "loopback_tracker.h"
#include "testsupport/loopback.h"
#include "testsupport/media.h"
#include "testsupport/other_user.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char kPrivateNetwork[] = "ORVANE_TEST_PRIVATE_NETWORK";
// The ports the system hands out in the scenario's network: few, so that the other user can
// take them all.
const char kFewSystemPorts[] = "40000 40063";
const char kManySystemPorts[] = "32768 60999";

const QString kFirstFrame = QStringLiteral("first frame:");
const QString kMoving = QStringLiteral(", ([2-9]|\\d{2,}) pictures");

bool InPrivateNetwork() { return qEnvironmentVariable(kPrivateNetwork) == "1"; }

// A new network namespace has its loopback interface down.
bool BringLoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (fd >= 0) ::close(fd);
    return up;
}

bool SetSystemPorts(const char* range) {
    std::ofstream out("/proc/sys/net/ipv4/ip_local_port_range");
    out << range;
    out.close();
    return out.good();
}

TEST(HostilePortsNetworkTest, TheScenarioRunsInANetworkOfItsOwn) {
    if (InPrivateNetwork()) GTEST_SKIP() << "this is the scenario's own network";
    if (!testsupport::CanActAsOtherUsers()) GTEST_SKIP() << "needs root to run a second user";
    QProcess scenario;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kPrivateNetwork, "1");
    scenario.setProcessEnvironment(environment);
    scenario.setProcessChannelMode(QProcess::ForwardedChannels);
    scenario.start("unshare", {"--net", QFileInfo("/proc/self/exe").canonicalFilePath(),
                               "--gtest_filter=HostilePortsE2ETest.*"});
    ASSERT_TRUE(scenario.waitForStarted(10000)) << "unshare cannot be started";
    ASSERT_TRUE(scenario.waitForFinished(360000));
    ASSERT_EQ(scenario.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(scenario.exitCode(), 0) << "the scenario failed (its output is above)";
}

// A folder that other users can read, outside the test's private ones.
class OpenFolder {
public:
    OpenFolder() {
        char name[] = "/tmp/orvane-theirs-XXXXXX";
        if (::mkdtemp(name)) path_ = name;
        if (!path_.empty()) fs::permissions(path_, fs::perms(0755));
    }
    ~OpenFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The other user, as orvane_port_holder started under that user's identity.
class PortHolder {
public:
    PortHolder(const std::string& program, const std::string& video, bool systemPorts) {
        const QString id = QString::number(testsupport::kOtherUserId);
        QStringList arguments{"--reuid=" + id,
                              "--regid=" + id,
                              "--clear-groups",
                              QString::fromStdString(program),
                              QString::number(kFirstStreamPort),
                              QString::number(kLastStreamPort),
                              QString::fromStdString(video)};
        if (systemPorts) arguments << "--system-ports";
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("setpriv", arguments);
    }
    ~PortHolder() { Release(); }

    // True once it holds every port.
    bool Ready() {
        while (process_.state() != QProcess::NotRunning || process_.bytesAvailable() > 0) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(60000)) return false;
            while (process_.canReadLine()) {
                const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
                output_ << line;
                if (line.startsWith("ready")) return true;
            }
        }
        return false;
    }
    // Lets every port go and ends; answers all it printed.
    QStringList Release() {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(30000)) process_.kill();
            process_.waitForFinished(10000);
        }
        for (const QString& line : QString::fromLocal8Bit(process_.readAll()).split('\n'))
            if (!line.isEmpty()) output_ << line;
        return output_;
    }

private:
    QProcess process_;
    QStringList output_;
};

class HostilePortsE2ETest : public PipeTestEnvironment {
protected:
    void SetUp() override {
        if (!InPrivateNetwork()) GTEST_SKIP() << "runs in the network of HostilePortsNetworkTest";
        ASSERT_TRUE(BringLoopbackUp());
        ASSERT_TRUE(SetSystemPorts(kFewSystemPorts));
        bin_ = MakeInstallFolder("bin", ORVANE_REAL_FERRULE,
                                 {ORVANE_KVBT_LIBRARY, ORVANE_APLAYER_LIBRARY});
        // What the other user runs and serves lies where that user can read it.
        holder_ = theirs_.file("orvane_port_holder");
        fs::copy_file(ORVANE_PORT_HOLDER, holder_);
        fs::permissions(holder_, fs::perms(0755));
        ASSERT_TRUE(testsupport::MakeTestVideo(theirs_.file("theirs.mp4"), 8, 160, 120));
        fs::permissions(theirs_.file("theirs.mp4"), fs::perms(0644));
        environment_ = TestUserEnvironment(temp.path());
    }
    void TearDown() override {
        if (!InPrivateNetwork()) return;
        for (const pid_t pid : BtServersOf(bin_)) EXPECT_TRUE(EndAndWait(pid));
        SetSystemPorts(kManySystemPorts);
    }

    std::unique_ptr<DesktopPlayerProcess> Start(const QString& argument) {
        return std::make_unique<DesktopPlayerProcess>(bin_, QStringList{argument}, environment_);
    }
    // A torrent of a video of the user's own, seeded on loopback.
    QString SeededTorrent(kvbt_testing::LoopbackSeeder& seeder,
                          const kvbt_testing::LoopbackTracker& tracker) {
        fs::create_directories(temp.file("media"));
        const std::string video = temp.file("media/mine.mp4");
        EXPECT_TRUE(testsupport::MakeTestVideo(video, 8, 160, 120));
        const std::string torrent = temp.file("media/mine.torrent");
        EXPECT_TRUE(kvbt_testing::MakeTorrent(video, 16384, torrent, false, tracker.AnnounceUrl()));
        EXPECT_TRUE(seeder.Seed(torrent, temp.file("media")));
        return QString::fromStdString(torrent);
    }

    OpenFolder theirs_;
    std::string holder_;
    std::string bin_;
    QProcessEnvironment environment_;
};

TEST_F(HostilePortsE2ETest,
       ATorrentPlaySendsAnotherUserHoldingThePortsNothingAndEndsOnTheMainPage) {
    // The user's seeder and tracker take their ports before the other user takes the rest.
    kvbt_testing::LoopbackSeeder seeder;
    kvbt_testing::LoopbackTracker tracker(seeder.Port());
    const QString torrent = SeededTorrent(seeder, tracker);
    PortHolder other(holder_, theirs_.file("theirs.mp4"), true);
    ASSERT_TRUE(other.Ready()) << other.Release().join('\n').toStdString();

    auto player = Start(torrent);
    ASSERT_LINE(*player, QStringLiteral("play request: type 8, "));
    const auto end = player->WaitForLine(kFirstFrame + "|back on the main page without a picture");
    ASSERT_TRUE(end) << player->Output().toStdString() << player->ErrorTail().toStdString();
    ASSERT_EQ(end->captured(0).toStdString(), "back on the main page without a picture")
        << "a picture was shown:\n"
        << player->Output().toStdString() << "\nthe other user saw:\n"
        << other.Release().join('\n').toStdString();
    EXPECT_EQ(player->WaitForExit(), 1) << player->Output().toStdString();
    // The BT server could serve nowhere: it ends (the player gave up waiting for it a while
    // ago, while it tried every port), says so, published no address and holds nothing that
    // would keep the next start from trying again.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return BtServersOf(bin_).empty(); }));
    EXPECT_TRUE(
        player->Errors().contains("BT server not started: the stream server can "
                                  "listen on no loopback port"))
        << player->ErrorTail().toStdString();
    EXPECT_FALSE(player->Output().contains(QRegularExpression("bturl http://")))
        << player->Output().toStdString();
    const QStringList seen = other.Release();
    EXPECT_TRUE(seen.filter(QRegularExpression("^request ")).isEmpty())
        << seen.join('\n').toStdString();

    // The ports are free again: the next play streams through a BT server of the user's own.
    ASSERT_TRUE(SetSystemPorts(kManySystemPorts));
    auto next = Start(torrent);
    const auto btUrl = next->WaitForLine(QStringLiteral("bturl (http://127\\.0\\.0\\.1:\\d+/)$"));
    ASSERT_TRUE(btUrl) << next->Output().toStdString() << next->ErrorTail().toStdString();
    EXPECT_EQ(btUrl->captured(1).toStdString(),
              "http://127.0.0.1:" + std::to_string(kFirstStreamPort) + "/");
    ASSERT_LINE(*next, kFirstFrame);
    ASSERT_LINE(*next, kMoving);
    const std::vector<pid_t> servers = BtServersOf(bin_);
    ASSERT_EQ(servers.size(), 1u);
    struct stat server {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(servers.front())).c_str(), &server), 0);
    EXPECT_EQ(server.st_uid, ::geteuid());
}

}  // namespace
