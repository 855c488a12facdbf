#include "platform/own_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "testsupport/other_user.h"
#include "testsupport/temp_dir.h"

using platform::IsOwnFolder;
using platform::MakeOwnFolder;
using platform::OwnFolderRule;

namespace {

constexpr uid_t kStranger = testsupport::kOtherUserId;

void MakeFolder(const std::string& path, mode_t mode) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What each kind of folder, and of way to it, is judged. Rows marked `stranger` need a second
// user (root): the test gives a folder or link to another uid.
TEST(OwnFolder, OnlyAFolderNoOtherUserCanChangeReachedOnlyThroughSuchFoldersCounts) {
    struct Row {
        const char* name;
        std::function<void(const std::string& base)> make;  // makes base/x
        const char* path;                                   // judged, below base
        bool ownerOnly;                                     // OwnFolderRule::OwnerOnly
        bool ownerAndGroup;                                 // OwnFolderRule::OwnerAndGroup
        bool stranger = false;
        const char* why = "";  // part of the reason when refused
    };
    const Row rows[] = {
        {"private folder", [](const std::string& b) { MakeFolder(b + "/x", 0700); }, "x", true,
         true},
        {"readable by all", [](const std::string& b) { MakeFolder(b + "/x", 0755); }, "x", true,
         true},
        {"writable by a group of others",
         [](const std::string& b) {
             MakeFolder(b + "/x", 0775);
             ASSERT_EQ(::chown((b + "/x").c_str(), -1, kStranger), 0);
         },
         "x", false, true, true, "can be changed by other users (mode 0775)"},
        // Where the umask leaves folders group-writable, the group is the user's alone (root's
        // group has no other members).
        {"writable by the user's private group",
         [](const std::string& b) {
             MakeFolder(b + "/x", 0775);
             MakeFolder(b + "/x/y", 0775);
             ASSERT_EQ(::chown((b + "/x").c_str(), -1, 0), 0);
             ASSERT_EQ(::chown((b + "/x/y").c_str(), -1, 0), 0);
         },
         "x/y", true, true, true},
        {"writable by all", [](const std::string& b) { MakeFolder(b + "/x", 0777); }, "x", false,
         false, false, "mode 0777"},
        {"sticky and writable by all", [](const std::string& b) { MakeFolder(b + "/x", 01777); },
         "x", false, false},
        {"in a sticky folder all can write",
         [](const std::string& b) {
             MakeFolder(b + "/x", 01777);
             MakeFolder(b + "/x/y", 0700);
         },
         "x/y", true, true},
        {"in a folder all can write",
         [](const std::string& b) {
             MakeFolder(b + "/x", 0777);
             MakeFolder(b + "/x/y", 0700);
         },
         "x/y", false, false, false, "/x can be changed by other users"},
        {"through a link of ours",
         [](const std::string& b) {
             MakeFolder(b + "/x", 0700);
             ASSERT_EQ(::symlink("x", (b + "/link").c_str()), 0);
         },
         "link", true, true},
        {"through a link and '..'",
         [](const std::string& b) {
             MakeFolder(b + "/x", 0700);
             MakeFolder(b + "/x/y", 0700);
             ASSERT_EQ(::symlink("x/y", (b + "/link").c_str()), 0);
         },
         "link/../y", true, true},
        {"a link to a folder all can write",
         [](const std::string& b) {
             MakeFolder(b + "/x", 0777);
             ASSERT_EQ(::symlink((b + "/x").c_str(), (b + "/link").c_str()), 0);
         },
         "link", false, false},
        {"missing", [](const std::string&) {}, "x", false, false, false, "No such file"},
        {"a file", [](const std::string& b) { testsupport::WriteFile(b + "/x", ""); }, "x", false,
         false, false, "is not a folder"},
        {"a loop of links",
         [](const std::string& b) {
             ASSERT_EQ(::symlink("y", (b + "/x").c_str()), 0);
             ASSERT_EQ(::symlink("x", (b + "/y").c_str()), 0);
         },
         "x", false, false, false, "too many links"},
        {"another user's folder",
         [](const std::string& b) {
             MakeFolder(b + "/x", 0700);
             ASSERT_EQ(::chown((b + "/x").c_str(), kStranger, kStranger), 0);
         },
         "x", false, false, true, "(uid 47101)"},
        {"ours, in another user's folder",
         [](const std::string& b) {
             MakeFolder(b + "/x", 0755);
             MakeFolder(b + "/x/y", 0700);
             ASSERT_EQ(::chown((b + "/x").c_str(), kStranger, kStranger), 0);
         },
         "x/y", false, false, true, "belongs to another user"},
        {"through another user's link to our folder",
         [](const std::string& b) {
             MakeFolder(b + "/x", 0700);
             ASSERT_EQ(::symlink("x", (b + "/link").c_str()), 0);
             ASSERT_EQ(::lchown((b + "/link").c_str(), kStranger, kStranger), 0);
         },
         "link", false, false, true, "is a link of another user"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.stranger && !testsupport::CanActAsOtherUsers()) {
            std::printf("skipped '%s': giving a folder to another user needs root\n", row.name);
            continue;
        }
        testsupport::TempDir base;
        row.make(base.path());
        const std::string path = base.path() + "/" + row.path;
        std::string why;
        EXPECT_EQ(IsOwnFolder(path, OwnFolderRule::OwnerOnly, &why), row.ownerOnly) << why;
        if (!row.ownerOnly) {
            EXPECT_NE(why.find(row.why), std::string::npos) << why;
        }
        EXPECT_EQ(IsOwnFolder(path, OwnFolderRule::OwnerAndGroup), row.ownerAndGroup);
    }
    std::string why;
    EXPECT_FALSE(IsOwnFolder("relative/folder", OwnFolderRule::OwnerAndGroup, &why));
    EXPECT_NE(why.find("not an absolute path"), std::string::npos) << why;
}

TEST(OwnFolder, MakingMakesPrivateLevelsAndTakesReadingAwayButNeverWriting) {
    testsupport::TempDir base;
    const std::string deep = base.file("a/b/c");
    EXPECT_TRUE(MakeOwnFolder(deep, OwnFolderRule::OwnerOnly, false));
    for (const char* level : {"a", "a/b", "a/b/c"}) EXPECT_EQ(ModeOf(base.file(level)), 0700u);

    MakeFolder(base.file("open"), 0755);
    EXPECT_TRUE(MakeOwnFolder(base.file("open"), OwnFolderRule::OwnerOnly, false));
    EXPECT_EQ(ModeOf(base.file("open")), 0755u);
    EXPECT_TRUE(MakeOwnFolder(base.file("open"), OwnFolderRule::OwnerOnly, true));
    EXPECT_EQ(ModeOf(base.file("open")), 0700u);

    // Others may have put something there already: it stays refused as it is.
    MakeFolder(base.file("shared"), 0777);
    std::string why;
    EXPECT_FALSE(MakeOwnFolder(base.file("shared"), OwnFolderRule::OwnerAndGroup, true, &why));
    EXPECT_EQ(ModeOf(base.file("shared")), 0777u);
    EXPECT_NE(why.find("can be changed by other users"), std::string::npos) << why;

    if (!testsupport::CanActAsOtherUsers()) GTEST_SKIP() << "another user's folder needs root";
    MakeFolder(base.file("theirs"), 0755);
    ASSERT_EQ(::chown(base.file("theirs").c_str(), kStranger, kStranger), 0);
    EXPECT_FALSE(MakeOwnFolder(base.file("theirs"), OwnFolderRule::OwnerAndGroup, true));
    EXPECT_EQ(ModeOf(base.file("theirs")), 0755u);
}

}  // namespace
