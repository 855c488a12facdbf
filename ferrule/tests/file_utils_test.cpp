#include "file_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drives.h"
#include "save_path.h"
#include "testsupport/temp_dir.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Replaces the fixed-drive list for one test.
class InjectedDrives {
public:
    explicit InjectedDrives(std::vector<platform::Drive> drives) {
        platform::SetFixedDrivesForTesting(std::move(drives));
    }
    ~InjectedDrives() { platform::SetFixedDrivesForTesting(std::nullopt); }
};

platform::Drive DriveAt(const std::string& root, std::uint64_t available) {
    platform::Drive drive;
    drive.root = root;
    drive.availableBytes = available;
    drive.freeBytes = available;
    drive.totalBytes = available * 2;
    return drive;
}

}  // namespace

TEST(FileUtils, PathParts) {
    EXPECT_EQ(GetFileNamePart("/a/b/c.torrent"), "c.torrent");
    EXPECT_EQ(GetDirectoryPart("/a/b/c.torrent"), "/a/b/");
    EXPECT_EQ(GetFileNamePart("dir\\file.ini"), "file.ini");
    EXPECT_EQ(GetDirectoryPart("file.ini"), "");
}

TEST(FileUtils, CreateDirectoryPathMakesEveryMissingLevel) {
    TempDir dir;
    const std::string deep = dir.path() + "/MediaData/one/two/three/";
    EXPECT_EQ(CreateDirectoryPath(deep), kResultOk);
    EXPECT_TRUE(IsFolder(dir.path() + "/MediaData/one/two/three"));
    EXPECT_EQ(CreateDirectoryPath(deep), kResultOk);  // already there
    EXPECT_TRUE(CreateDirectories(dir.path() + "\\x\\y"));
    EXPECT_TRUE(IsFolder(dir.path() + "/x/y"));
}

TEST(FileUtils, CreateDirectoryPathReportsBadInputAndFailures) {
    TempDir dir;
    EXPECT_EQ(CreateDirectoryPath(""), kResultInvalidArg);
    EXPECT_EQ(CreateDirectoryPath("\\server\\share"), kResultInvalidArg);
    WriteFile(dir.file("plain"), "x");
    // A file in the way is not a folder.
    EXPECT_NE(CreateDirectoryPath(dir.file("plain")), kResultOk);
    EXPECT_NE(CreateDirectoryPath(dir.file("plain/below")), kResultOk);
}

TEST(FileUtils, FileSizeExistenceAndForcedDelete) {
    TempDir dir;
    const std::string file = dir.file("a.bin");
    WriteFile(file, std::string(1234, 'x'));
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_EQ(GetFileSize64(file), 1234u);
    EXPECT_EQ(GetFileSize64(dir.file("none")), 0u);
    ::chmod(file.c_str(), S_IRUSR);
    EXPECT_TRUE(ForceDeleteFile(file));
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(ForceDeleteFile(file));
}

TEST(SavePath, ValidWhenAFolderOfTheUsersOwnOrOnAFixedDriveButNotInTheStreamCache) {
    TempDir dir;
    testsupport::ScopedEnv cacheHome("XDG_CACHE_HOME", dir.file("cache"));
    ASSERT_EQ(CreateDirectoryPath(dir.file("cache/orvane/MediaData")), kResultOk);
    ASSERT_EQ(::symlink(dir.file("cache/orvane/MediaData").c_str(), dir.file("media").c_str()), 0);
    ASSERT_EQ(CreateDirectoryPath(dir.file("shared")), kResultOk);
    ::chmod(dir.file("shared").c_str(), 0777);
    EXPECT_FALSE(IsValidSavePath(""));
    EXPECT_TRUE(IsValidSavePath(dir.path()));
    // The default folder holds the stream cache; downloads saved inside that would land among
    // its torrents.
    EXPECT_TRUE(IsValidSavePath(dir.file("cache/orvane/")));
    EXPECT_FALSE(IsValidSavePath(dir.file("cache/orvane/MediaData")));
    EXPECT_FALSE(IsValidSavePath(dir.file("media")));
    // Whoever else can write there could put a link where a download lands.
    EXPECT_FALSE(IsValidSavePath(dir.file("shared")));
    {
        InjectedDrives drives({DriveAt(dir.path(), 100)});
        EXPECT_TRUE(IsValidSavePath(dir.path() + "/not/yet/made"));
        EXPECT_FALSE(IsValidSavePath(dir.file("cache/orvane/MediaData/not/yet/made")));
        EXPECT_FALSE(IsValidSavePath(dir.file("media/not/yet/made")));
        EXPECT_FALSE(IsValidSavePath("/elsewhere/not/made"));
        EXPECT_FALSE(IsValidSavePath("relative/folder"));
    }
}

// Whatever the local file systems (the largest one writable by all, with an "orvane" folder
// there already; the system's root), the default is the user's own cache folder.
TEST(SavePath, DefaultIsTheUsersOwnCacheFolderWhateverTheDrives) {
    TempDir cache, disk;
    testsupport::ScopedEnv cacheHome("XDG_CACHE_HOME", cache.path());
    ::chmod(disk.path().c_str(), 0777);
    ASSERT_EQ(CreateDirectoryPath(disk.file("orvane")), kResultOk);
    ::chmod(disk.file("orvane").c_str(), 0777);
    const std::string expected = cache.path() + "/orvane/";
    const std::vector<std::vector<platform::Drive>> cases = {
        {}, {DriveAt("/", 1ull << 50)}, {DriveAt(disk.path(), 1ull << 50), DriveAt("/", 10)}};
    for (const auto& list : cases) {
        InjectedDrives drives(list);
        EXPECT_EQ(GetDefaultSavePath(), expected) << list.size() << " drive(s)";
        struct stat st {};
        ASSERT_EQ(::stat(expected.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

// The folder a new task saves in is judged when the task starts: one that others can change,
// or in the stream cache, gives way to the default, and stderr says so.
TEST(SavePath, ATaskSavesOnlyInAFolderOfTheUsersOwn) {
    TempDir dir;
    testsupport::ScopedEnv cacheHome("XDG_CACHE_HOME", dir.file("cache"));
    const std::string fallback = dir.file("cache/orvane/");
    ASSERT_EQ(CreateDirectoryPath(dir.file("shared")), kResultOk);
    ::chmod(dir.file("shared").c_str(), 0777);
    // A folder the user chose for everyone to read keeps that mode.
    ASSERT_EQ(CreateDirectoryPath(dir.file("mine")), kResultOk);
    ::chmod(dir.file("mine").c_str(), 0755);
    const struct {
        std::string configured;
        std::string chosen;
        const char* said;
    } rows[] = {
        {dir.file("mine/"), dir.file("mine/"), ""},
        {dir.file("made/when/missing/"), dir.file("made/when/missing/"), ""},
        {dir.file("shared/"), fallback, "can be changed by other users"},
        {fallback + "MediaData/x/", fallback, "it lies in the stream cache"},
        {"", fallback, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.configured);
        testing::internal::CaptureStderr();
        EXPECT_EQ(SaveFolderForTask(row.configured), row.chosen);
        const std::string said = testing::internal::GetCapturedStderr();
        if (*row.said) {
            EXPECT_NE(said.find("Ferrule: the media folder " + row.configured + " is not used ("),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find(row.said), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
        struct stat st {};
        EXPECT_EQ(::stat(row.chosen.c_str(), &st), 0);
    }
    struct stat mine {};
    ASSERT_EQ(::stat(dir.file("mine").c_str(), &mine), 0);
    EXPECT_EQ(mine.st_mode & 0777, 0755u);
}

TEST(SavePath, DiskSpaceOfAFolder) {
    TempDir dir;
    std::uint64_t available = 0, total = 0, free = 0;
    ASSERT_TRUE(GetDiskFreeSpace64(dir.path(), available, total, free));
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
    EXPECT_FALSE(GetDiskFreeSpace64(dir.path() + "/none/such", available, total, free));
}
