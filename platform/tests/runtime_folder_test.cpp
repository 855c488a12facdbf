// The private runtime folder: the session's when that is the user's own, else a folder with a
// random name that every process of the user finds through the user's state folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/paths.h"
#include "testsupport/children.h"
#include "testsupport/other_user.h"
#include "testsupport/temp_dir.h"
#include "testsupport/user_folders.h"

using platform::UserRuntimeDir;

namespace {

namespace fs = std::filesystem;

bool IsPrivate(const std::string& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}

class RuntimeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.file("tmp"));
        fs::permissions(dir.file("tmp"), fs::perms(01777));
    }

    // Where this user's fixed name would be, and where the random ones go.
    std::string FixedName() const { return dir.file("tmp/orvane-" + std::to_string(::geteuid())); }
    bool IsRandomOne(const std::string& folder) const {
        return folder.rfind(FixedName() + "-", 0) == 0 && IsPrivate(folder);
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv state{"XDG_STATE_HOME", dir.file("state")};
    testsupport::ScopedEnv tmp{"TMPDIR", dir.file("tmp")};
};

TEST_F(RuntimeFolder, TheSessionFolderCountsOnlyWhenItIsTheUsersOwnWithMode0700) {
    const struct {
        const char* name;
        mode_t mode;
        bool stranger;  // given to another user (needs root)
        bool used;
    } rows[] = {
        {"private", 0700, false, true},
        {"readable by all", 0755, false, false},
        {"shared like /tmp", 01777, false, false},
        {"another user's", 0700, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.stranger && !testsupport::CanActAsOtherUsers()) {
            std::printf("skipped '%s': giving a folder to another user needs root\n", row.name);
            continue;
        }
        const std::string session = dir.file(std::string("session-") + row.name);
        fs::create_directories(session);
        fs::permissions(session, fs::perms(row.mode));
        if (row.stranger) {
            ASSERT_EQ(
                ::chown(session.c_str(), testsupport::kOtherUserId, testsupport::kOtherUserId), 0);
        }
        testsupport::ScopedEnv variable("XDG_RUNTIME_DIR", session);
        std::string why;
        const std::string folder = UserRuntimeDir(&why);
        if (row.used) {
            EXPECT_EQ(folder, session + "/orvane");
            EXPECT_TRUE(IsPrivate(folder));
        } else {
            EXPECT_TRUE(IsRandomOne(folder)) << folder << " " << why;
            EXPECT_FALSE(fs::exists(session + "/orvane"));
        }
    }
}

// Processes that start at once meet in one folder; a name of another user's at the old fixed
// place changes nothing; a folder gone or opened up is replaced by a new private one.
TEST_F(RuntimeFolder, WithoutASessionFolderEveryProcessMeetsInOneRandomlyNamedPrivateFolder) {
    testsupport::ScopedEnv noSession("XDG_RUNTIME_DIR", "");
    fs::create_directories(FixedName());
    fs::permissions(FixedName(), fs::perms(0777));
    if (testsupport::CanActAsOtherUsers()) {
        ASSERT_EQ(::chown(FixedName().c_str(), testsupport::kOtherUserId, 0), 0);
    }

    constexpr int kProcesses = 8;
    ASSERT_TRUE(testsupport::RunInChildren(kProcesses, [&](int i) {
        testsupport::WriteFile(dir.file("seen-" + std::to_string(i)), UserRuntimeDir());
        return true;
    }));
    std::set<std::string> seen;
    for (int i = 0; i < kProcesses; ++i)
        seen.insert(testsupport::ReadFile(dir.file("seen-" + std::to_string(i))));
    ASSERT_EQ(seen.size(), 1u);
    const std::string folder = *seen.begin();
    EXPECT_TRUE(IsRandomOne(folder)) << folder;
    EXPECT_EQ(UserRuntimeDir(), folder);
    EXPECT_EQ(
        testsupport::ReadFile(dir.file("state/orvane/" + testsupport::RuntimeFolderRecordName())),
        folder);
    EXPECT_TRUE(fs::is_empty(FixedName()));

    // What a writer of the record killed before its rename left goes with the next look.
    const std::string staged =
        dir.file("state/orvane/." + testsupport::RuntimeFolderRecordName() + ".tmp-killed");
    testsupport::WriteFile(staged, "/nowhere");
    fs::remove(folder);
    const std::string remade = UserRuntimeDir();
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_TRUE(IsRandomOne(remade)) << remade;
    EXPECT_EQ(
        testsupport::ReadFile(dir.file("state/orvane/" + testsupport::RuntimeFolderRecordName())),
        remade);

    fs::permissions(remade, fs::perms(0755));
    const std::string replaced = UserRuntimeDir();
    EXPECT_NE(replaced, remade);
    EXPECT_TRUE(IsRandomOne(replaced)) << replaced;
}

TEST_F(RuntimeFolder, WithoutAStateFolderOfItsOwnThereIsNoneAndTheMessageSaysWhy) {
    testsupport::ScopedEnv noSession("XDG_RUNTIME_DIR", dir.file("tmp"));
    fs::create_directories(dir.file("state/orvane"));
    fs::permissions(dir.file("state/orvane"), fs::perms(0777));
    std::string why;
    EXPECT_EQ(UserRuntimeDir(&why), "");
    EXPECT_NE(why.find("XDG_RUNTIME_DIR is not usable"), std::string::npos) << why;
    EXPECT_NE(why.find("the state folder is not usable"), std::string::npos) << why;
    EXPECT_NE(why.find("can be changed by other users"), std::string::npos) << why;
}

}  // namespace
