// Where a stream saves its download on a machine shared with another user: a data disk that
// every user can write to is the largest local file system, and the other user has made the
// "orvane" folder there first, with a link where the streamed file will land. The stream saves
// into the user's own cache folder instead, whether the folder was chosen as the default or
// configured, and the file the link names stays as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <vector>

#include "ferrule_api.h"
#include "file_utils.h"
#include "platform/drives.h"
#include "stream_e2e_fixture.h"
#include "testsupport/other_user.h"

using namespace std::chrono_literals;

namespace stream_testing {

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class SharedDiskTest : public StreamE2ETest {
protected:
    void SetUp() override {
        StreamE2ETest::SetUp();
        ::chmod(disk_.path().c_str(), 0777);
        platform::Drive drive;
        drive.root = disk_.path();
        drive.totalBytes = drive.freeBytes = drive.availableBytes = 1ull << 50;
        platform::SetFixedDrivesForTesting(std::vector<platform::Drive>{drive});
    }
    void TearDown() override {
        StreamE2ETest::TearDown();
        platform::SetFixedDrivesForTesting(std::nullopt);
    }

    testsupport::TempDir disk_;  // the data disk all users can write to
    testsupport::TempDir home_;  // the user's own files
};

TEST_F(SharedDiskTest, AnotherUsersFolderOnASharedDiskNeverTakesTheDownload) {
    if (!testsupport::CanActAsOtherUsers()) GTEST_SKIP() << "needs root to act as a second user";
    const std::string theirs = disk_.file("orvane");
    const std::string precious = home_.file("precious.txt");
    testsupport::WriteFile(precious, "the user's own words\n");
    // Chosen as the default (nothing configured yet), and configured by name.
    const struct {
        const char* name;
        std::string configured;
    } rows[] = {{"default", ""}, {"configured", theirs + "/"}};
    std::vector<TestTorrent> torrents;
    for (const auto& row : rows)
        torrents.push_back(MakeSingle(row.name, 512 * 1024 + 5, 64 * 1024, 31));
    ASSERT_TRUE(testsupport::RunAsUser(testsupport::kOtherUserId, [&] {
        bool made = ::mkdir(theirs.c_str(), 0777) == 0 && ::chmod(theirs.c_str(), 0777) == 0;
        for (const auto& row : rows)
            made = made &&
                   ::symlink(precious.c_str(), (theirs + "/" + row.name + ".bin").c_str()) == 0;
        return made;
    }));

    const std::string ownFolder = folders_.user().Cache() + "/";
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        // The user's copy, which the service reads and writes from its first start on.
        testsupport::WriteFile(folders_.user().Config("path.ini"),
                               "[AppSetting]\nsavePath=" + rows[i].configured + "\n");
        // The settings are read when the service starts, as the BT server starts it.
        if (i > 0) ZP2PUninitServer();
        StartService();
        const auto r = Get(port_, StreamPath(torrents[i]), "Range: bytes=0-", 30s);
        EXPECT_EQ(206, r.status);
        EXPECT_TRUE(r.body == torrents[i].streamed);
        EXPECT_TRUE(testsupport::ReadFile(precious) == "the user's own words\n")
            << "the file the other user's link names was written";
        EXPECT_TRUE(testsupport::ReadFile(ownFolder + rows[i].name + ".bin") ==
                    torrents[i].streamed);
    }
    // What the service keeps is the user's alone: the folders 0700, the stream cache's
    // torrents and states 0600.
    EXPECT_EQ(ModeOf(ownFolder), 0700u);
    const std::string cache = folders_.user().Cache("MediaData");
    EXPECT_EQ(ModeOf(cache), 0700u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cache)) {
        EXPECT_EQ(ModeOf(entry.path().string()), 0600u) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 2);
}

}  // namespace

}  // namespace stream_testing
