// The desktop program of a user on a machine where another user (an unprivileged second uid)
// made, in the shared temporary folder, the fall-back folders the player once used: the state
// folders of a user without HOME, and the runtime folder of a user without XDG_RUNTIME_DIR.
// The player keeps nothing there and plays all the same.
//
// The player runs in a mount namespace of its own whose /tmp is a folder of the test, so that
// the other user's folders stand at the very names the player would use (/tmp/.local/share/
// orvane, /tmp/orvane-<uid>) and no test running beside this one meets them. The test's own
// folder stays reachable at its usual path inside that /tmp. Making the namespace needs root,
// as acting as the second user does: elsewhere the tests are skipped.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <filesystem>
#include <map>
#include <memory>

#include "bt_server_test_support.h"
#include "desktop_player_process.h"
#include "loopback_seeder.h"
#include "loopback_tracker.h"
#include "testsupport/media.h"
#include "testsupport/other_user.h"
#include "testsupport/user_folders.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOther = testsupport::kOtherUserId;

const QString kFirstFrame = QStringLiteral("first frame:");
// A status line after the picture has changed at least once.
const QString kMoving = QStringLiteral(", ([2-9]|\\d{2,}) pictures");

// Gives `path` and everything below it to `uid`, links included.
void GiveTo(const fs::path& path, uid_t uid) {
    ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
    if (!fs::is_directory(fs::symlink_status(path))) return;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        ASSERT_EQ(::lchown(entry.path().c_str(), uid, uid), 0) << entry.path();
}

// Folders that anyone may write to, as the other user leaves them for the player to use.
void MakeOpenFolders(const fs::path& root, std::initializer_list<const char*> folders) {
    for (const char* folder : folders) {
        fs::create_directories(root / folder);
        for (fs::path level = root / folder; level != root; level = level.parent_path())
            fs::permissions(level, fs::perms::all);
    }
}

class ForeignFoldersE2ETest : public PipeTestEnvironment {
protected:
    void SetUp() override {
        if (!testsupport::CanActAsOtherUsers())
            GTEST_SKIP() << "needs root for a second user and a mount namespace";
        bin_ = MakeInstallFolder("bin", ORVANE_REAL_FERRULE,
                                 {ORVANE_KVBT_LIBRARY, ORVANE_APLAYER_LIBRARY});
        tmp_ = temp.file("tmp");
        home_ = temp.file("home");
        fs::create_directories(tmp_ + "/" + fs::path(temp.path()).filename().string());
        fs::permissions(tmp_, fs::perms(01777));
        fs::create_directories(home_);
        fs::create_directories(temp.file("media"));
        environment_.insert("ORVANE_PLAY_REPORT", QString::fromStdString(temp.file("shot.png")));
        // The test decides when a player ends.
        environment_.insert("ORVANE_PLAY_REPORT_SECONDS", "3600");
        environment_.insert("ORVANE_HAND_OFF_PORT", QString::number(FreeUdpPort()));
    }

    void TearDown() override {
        // The BT server outlives the player; what a killed one left goes with it.
        for (const pid_t pid : BtServersOf(bin_)) EXPECT_TRUE(EndAndWait(pid));
        for (const std::string& folder : runtimeFolders_) RemoveSegmentsIn(folder);
    }

    // Starts `orvane <what>` in a namespace whose /tmp is the test's private one, with the
    // variables `unset` taken away and, when `homeOnBind` is set, the test's home folder in
    // place of the user's home folder of the password database.
    std::unique_ptr<DesktopPlayerProcess> Start(const QString& what, const QStringList& unset,
                                                bool homeOnBind) {
        const passwd* entry = ::getpwuid(::geteuid());
        EXPECT_NE(entry, nullptr);
        QString script = QStringLiteral(
            "set -e; mount --bind \"$1\" \"$2\"; mount --rbind \"$3\" /tmp; "
            "if [ -n \"$4\" ]; then mount --bind \"$4\" \"$5\"; fi; shift 5; exec env");
        for (const QString& variable : unset) script += " -u " + variable;
        script += QStringLiteral(" \"$@\"");
        const QStringList launcher = {
            "unshare",
            "--mount",
            "--propagation",
            "private",
            "--",
            "sh",
            "-c",
            script,
            "sh",
            QString::fromStdString(temp.path()),
            QString::fromStdString(tmp_ + "/" + fs::path(temp.path()).filename().string()),
            QString::fromStdString(tmp_),
            homeOnBind ? QString::fromStdString(home_) : QString(),
            entry ? QString::fromLocal8Bit(entry->pw_dir) : QString()};
        return std::make_unique<DesktopPlayerProcess>(bin_, QStringList{what}, environment_,
                                                      QString(), launcher);
    }

    QString Video(const std::string& name) {
        const std::string path = temp.file("media/" + name);
        EXPECT_TRUE(testsupport::MakeTestVideo(path, 8, 160, 120));
        return QString::fromStdString(path);
    }

    // Segments of a killed BT server, found through the key files in its runtime folder.
    static void RemoveSegmentsIn(const std::string& folder) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (entry.path().extension() != ".segment") continue;
            const int id = ::shmget(::ftok(entry.path().c_str(), 'Q'), 0, 0);
            shmid_ds segment{};
            if (id != -1 && ::shmctl(id, IPC_STAT, &segment) == 0 &&
                segment.shm_perm.cuid == ::geteuid() && segment.shm_nattch == 0)
                ::shmctl(id, IPC_RMID, nullptr);
        }
    }

    std::string bin_;
    std::string tmp_;   // the player's /tmp
    std::string home_;  // the player's home folder
    QProcessEnvironment environment_;
    std::vector<std::string> runtimeFolders_;
};

// The player shows its first picture and then moving ones.
::testing::AssertionResult ShowsMovingPictures(DesktopPlayerProcess& player) {
    for (const QString& step : {kFirstFrame, kMoving}) {
        if (!player.WaitForLine(step))
            return ::testing::AssertionFailure()
                   << "no line matching " << step.toStdString() << " in:\n"
                   << player.Output().toStdString() << "\nerrors:\n"
                   << player.ErrorTail().toStdString();
    }
    return ::testing::AssertionSuccess();
}

void CloseAndExpectEnd(DesktopPlayerProcess& player) {
    ASSERT_TRUE(AskToCloseWindowOf(player.Pid()));
    EXPECT_EQ(player.WaitForExit(), 0) << player.ErrorTail().toStdString();
}

// Without HOME the user's folders come from the password database. The other user's folders
// at /tmp/.local/share/orvane, /tmp/.config/orvane (with a path.ini naming a media folder of
// theirs), /tmp/.cache/orvane and /tmp/.local/state/orvane receive nothing.
TEST_F(ForeignFoldersE2ETest, WithoutHomeNothingOfTheUsersIsKeptInAnotherUsersFoldersUnderTmp) {
    MakeOpenFolders(
        tmp_, {".local/share/orvane", ".local/state/orvane", ".config/orvane", ".cache/orvane"});
    testsupport::WriteFile(tmp_ + "/.config/orvane/path.ini",
                           "[AppSetting]\nsavePath=/tmp/.cache/orvane/\n");
    std::map<std::string, std::string> before;
    for (const char* folder : {".local", ".config", ".cache"}) {
        GiveTo(tmp_ + "/" + folder, kOther);
        before.merge(testsupport::FolderFingerprint(tmp_ + "/" + folder));
    }

    auto player = Start(
        Video("clip.mp4"),
        {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}, true);
    ASSERT_TRUE(ShowsMovingPictures(*player));
    CloseAndExpectEnd(*player);

    std::map<std::string, std::string> after;
    for (const char* folder : {".local", ".config", ".cache"})
        after.merge(testsupport::FolderFingerprint(tmp_ + "/" + folder));
    EXPECT_EQ(after, before) << "something was kept in the other user's folders";
    // The history went to the user's own home folder.
    EXPECT_TRUE(fs::exists(home_ + "/.local/share/orvane/12b6af440cf94231be23542fea7a3599.db"));
}

// Without XDG_RUNTIME_DIR, another user's folder at the old fixed name /tmp/orvane-<uid> stops
// nothing: the pipe, the segments and the player's lock go to a private folder with a random
// name, recorded in the user's state folder, and a torrent plays through the user's BT server.
TEST_F(ForeignFoldersE2ETest, WithoutARuntimeFolderAnotherUsersFolderAtTheOldNameStopsNothing) {
    const std::string name = "orvane-" + std::to_string(::geteuid());
    const std::string fixed = tmp_ + "/" + name;
    MakeOpenFolders(tmp_, {name.c_str()});
    GiveTo(fixed, kOther);
    kvbt_testing::LoopbackSeeder seeder(24 * 1024, 0, kvbt_testing::SeederTransport::TcpAndUtp);
    kvbt_testing::LoopbackTracker tracker(seeder.Port());
    const QString video = Video("stream.mp4");
    const std::string torrent = temp.file("media/stream.torrent");
    ASSERT_TRUE(kvbt_testing::MakeTorrent(video.toStdString(), 16384, torrent, false,
                                          tracker.AnnounceUrl()));
    ASSERT_TRUE(seeder.Seed(torrent, temp.file("media")));
    environment_.insert("HOME", QString::fromStdString(home_));

    auto player = Start(QString::fromStdString(torrent),
                        {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_STATE_HOME"}, false);
    const ::testing::AssertionResult plays = ShowsMovingPictures(*player);
    const std::string recorded = testsupport::ReadFile(home_ + "/.local/state/orvane/" +
                                                       testsupport::RuntimeFolderRecordName());
    // As the test sees the player's /tmp.
    const bool inTmp = recorded.rfind("/tmp/", 0) == 0;
    const std::string runtime = inTmp ? tmp_ + recorded.substr(4) : std::string();
    if (inTmp) runtimeFolders_.push_back(runtime);
    ASSERT_TRUE(plays);
    CloseAndExpectEnd(*player);

    EXPECT_EQ(recorded.rfind("/tmp/orvane-" + std::to_string(::geteuid()) + "-", 0), 0u)
        << recorded;
    struct stat st {};
    ASSERT_EQ(::lstat(runtime.c_str(), &st), 0) << runtime;
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(runtime + "/orvanebt.pipe"));
    EXPECT_TRUE(fs::is_empty(fixed));
}

}  // namespace
