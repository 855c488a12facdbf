#include "platform/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/process.h"
#include "platform/user_files.h"
#include "testsupport/children.h"
#include "testsupport/other_user.h"
#include "testsupport/temp_dir.h"

using namespace platform;

TEST(PathAppend, ResolvesDotsAndAcceptsBothSeparators) {
    EXPECT_EQ(PathAppend("/opt/orvane/bin", "..\\cfg\\config.ini"), "/opt/orvane/cfg/config.ini");
    EXPECT_EQ(PathAppend("/opt/orvane/bin", "../data"), "/opt/orvane/data");
    EXPECT_EQ(PathAppend("/opt/orvane/bin/", ".\\ini\\path.ini"), "/opt/orvane/bin/ini/path.ini");
    EXPECT_EQ(PathAppend("/opt/orvane/bin", "web/./a/../index.html"),
              "/opt/orvane/bin/web/index.html");
    EXPECT_EQ(PathAppend("C\\x", "y"), "C/x/y");
}

TEST(PathAppend, NeverClimbsAboveTheRootAndKeepsAbsoluteNames) {
    EXPECT_EQ(PathAppend("/a", "../../../etc"), "/etc");
    EXPECT_EQ(PathAppend("/a/b", "/c/d"), "/c/d");
    EXPECT_EQ(PathAppend("rel", "../../x"), "../x");
    EXPECT_EQ(PathAppend("/", ".."), "/");
}

TEST(FileNames, MapWindowsNamesWithoutRegardToCase) {
    EXPECT_EQ(LinuxFileName("orvane.exe"), "orvane");
    EXPECT_EQ(LinuxFileName("Ferrule.dll"), "libFerrule.so");
    EXPECT_EQ(LinuxFileName("APlayer.dll"), "libAPlayer.so");
    EXPECT_EQ(LinuxFileName("KvUpdater.exe"), "KvUpdater");
    EXPECT_EQ(LinuxFileName("RegSvr32.exe"), "regsvr");
    EXPECT_EQ(LinuxFileName("/opt/x/ORVANE_PROXY.EXE"), "/opt/x/orvane_proxy");
    EXPECT_EQ(LinuxFileName("index.html"), "index.html");
    EXPECT_EQ(FileNamePart("a\\b/c.txt"), "c.txt");
    EXPECT_EQ(FileNamePart("plain"), "plain");
}

TEST(ModulePaths, FindTheExecutableAndTheModuleHoldingAnAddress) {
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(access(exe.c_str(), X_OK), 0);
    EXPECT_EQ(FileNamePart(exe), "platform_tests");
    // A function of this executable lies in the executable's own folder.
    EXPECT_EQ(ModuleDirectory(reinterpret_cast<const void*>(&ExecutableDirectory)),
              ExecutableDirectory());
}

TEST(ModulePaths, AProgramStartedByARelativeNameFindsItsFolderFromAnyCurrentFolder) {
    // The child moves to a folder where its relative start name leads to another file.
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("start/bin"));
    std::filesystem::create_symlink(PLATFORM_TEST_CHILD, dir.file("start/bin/child"));
    testsupport::WriteFile(dir.file("elsewhere/bin/child"), "not the program");

    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.file("start"));
    auto child = platform::StartProcess("bin/child", {"module-dir", dir.file("elsewhere")});
    std::filesystem::current_path(previous);
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->Wait(60000));
    EXPECT_EQ(child->ExitCode(), 0);
}

TEST(UserFolders, FollowXdgVariablesAndFallBackToHome) {
    testsupport::TempDir dir;
    {
        testsupport::ScopedEnv data("XDG_DATA_HOME", dir.file("data"));
        testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
        EXPECT_EQ(UserDataDir(), dir.file("data"));
        EXPECT_EQ(UserConfigDir(), dir.file("config"));
    }
    testsupport::ScopedEnv home("HOME", dir.path());
    testsupport::ScopedEnv relative("XDG_CACHE_HOME", "not/absolute");
    EXPECT_EQ(UserCacheDir(), dir.path() + "/.cache");
}

// A shared folder never stands in for a missing home: /tmp was everybody's, so another user
// could make the folders first and read or replace what was kept there.
TEST(UserFolders, TheHomeFolderComesFromHomeElseThePasswordDatabase) {
    testsupport::TempDir dir;
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr) << "the user running the tests has no password entry";
    const std::string own = entry->pw_dir;
    {
        testsupport::ScopedEnv home("HOME", dir.path());
        EXPECT_EQ(HomeDir(), dir.path());
    }
    for (const char* value : {"", "relative/home"}) {
        testsupport::ScopedEnv home("HOME", value);
        EXPECT_EQ(HomeDir(), own) << value;
    }
    // Unset, in a child of its own so that this process keeps its environment.
    EXPECT_TRUE(testsupport::RunInChildren(1, [&](int) {
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        return HomeDir() == own && UserDataDir() == own + "/.local/share";
    }));
}

// A user the password database does not know, without HOME: no home folder, said clearly on
// stderr, and no folder of the user's at all, so nothing of the user's is kept anywhere.
TEST(UserFolders, AUserWithoutAPasswordEntryAndWithoutHomeGetsNoFoldersAndIsTold) {
    if (!testsupport::CanActAsOtherUsers()) GTEST_SKIP() << "taking another uid needs root";
    ASSERT_EQ(::getpwuid(testsupport::kOtherUserId), nullptr);
    testsupport::TempDir dir;
    const std::string errors = dir.file("errors");
    const int out = ::open(errors.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    std::string why;
    EXPECT_TRUE(testsupport::RunAsUser(testsupport::kOtherUserId, [&] {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            ::unsetenv(name);
        if (::dup2(out, 2) < 0) return false;
        std::string reason, runtimeWhy;
        return HomeDir(&reason).empty() && reason.find("password database") != std::string::npos &&
               UserDataDir().empty() && UserStateDir().empty() &&
               UserRuntimeDir(&runtimeWhy).empty() &&
               FileToWrite("/opt/orvane/bin", "..\\data\\x.db").empty() &&
               UserFilePath("ini\\path.ini").empty() &&
               runtimeWhy.find("no state folder") != std::string::npos;
    }));
    ::close(out);
    const std::string said = testsupport::ReadFile(errors);
    EXPECT_NE(said.find("orvane: no folder for the user's files: XDG_DATA_HOME is not set and "
                        "HOME is not set and uid 47101 has no home folder in the password "
                        "database; nothing is kept"),
              std::string::npos)
        << said;
}

TEST(UserFolders, MakeDirectoriesCreatesEveryLevel) {
    testsupport::TempDir dir;
    EXPECT_TRUE(MakeDirectories(dir.file("a\\b/c")));
    struct stat st {};
    EXPECT_EQ(stat(dir.file("a/b/c").c_str(), &st), 0);
    EXPECT_FALSE(MakeDirectories(""));
    testsupport::WriteFile(dir.file("file"), "x");
    EXPECT_FALSE(MakeDirectories(dir.file("file/sub")));
}
