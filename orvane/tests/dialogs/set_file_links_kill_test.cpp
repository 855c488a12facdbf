// "orvane -setfilelinks" killed at any moment, or stopped by a hive it cannot read: the next
// run ends where an uninterrupted one would, with the user's own defaults back.
#include <signal.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "app_paths.h"
#include "association_test_support.h"
#include "key_value_store.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The user's list before the player ever ran: defaults of their own for types the player takes
// (one of them naming two programs), one for a type it never takes, and more around them.
const char kOriginal[] =
    "[Added Associations]\n"
    "video/mp4=vlc.desktop;mpv.desktop;\n"
    "\n"
    "[Default Applications]\n"
    "# picked by hand\n"
    "video/mp4=vlc.desktop;\n"
    "video/x-matroska=vlc.desktop;mpv.desktop;\n"
    "video/webm=mpv.desktop;\n";

// Stands in for update-mime-database, first on PATH: it notes that it ran, waits "pause"
// seconds when that file holds a number, and then waits for as long as the file "hold" exists,
// so that a save can be caught in the middle.
class MimeToolStandIn {
public:
    explicit MimeToolStandIn(const std::string& folder)
        : folder_(folder),
          path_{"PATH",
                folder + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")} {
        const std::string tool = folder + "/update-mime-database";
        WriteFile(tool,
                  "#!/bin/sh\n"
                  "here=$(dirname \"$0\")\n"
                  ": > \"$here/ran\"\n"
                  "[ -s \"$here/pause\" ] && sleep \"$(cat \"$here/pause\")\"\n"
                  "while [ -e \"$here/hold\" ]; do sleep 0.01; done\n"
                  "exit 0\n");
        ::chmod(tool.c_str(), 0755);
    }
    ~MimeToolStandIn() { Hold(false); }

    void Hold(bool on) {
        fs::remove(folder_ + "/ran");
        if (on)
            WriteFile(folder_ + "/hold", "");
        else
            fs::remove(folder_ + "/hold");
    }
    void Pause(const std::string& seconds) { WriteFile(folder_ + "/pause", seconds); }
    bool WaitUntilRan(std::chrono::seconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!fs::exists(folder_ + "/ran")) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    std::string folder_;
    testsupport::ScopedEnv path_;
};

class SetFileLinksKillTest : public DesktopAssociationTest {
protected:
    void SetUp() override {
        InstallDesktopProgram();
        WriteFile(List(), kOriginal);
    }

    // Starts a run and kills it when `killWhen` says so; answers whether it was killed.
    static bool RunKilled(const std::function<bool(QProcess&)>& killWhen) {
        QProcess run;
        run.start(AppFilePath("orvane.exe"), {"-setfilelinks"});
        if (!run.waitForStarted(10000)) return false;
        const bool kill = killWhen(run);
        if (kill) ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
        if (run.state() != QProcess::NotRunning) {
            EXPECT_TRUE(run.waitForFinished(60000));
        }
        return kill && run.exitStatus() == QProcess::CrashExit;
    }
    static void Link(const char* extensions) {
        DbSetValue("settings_linked_type", QString(extensions));
    }
    // Temporary files beside the hives and the list: none may outlive a run that ended.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> found;
        for (const std::string& folder : {platform::RegistryDirectory(), temp.file("xdgconfig")})
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                    found.push_back(entry.path().string());
        return found;
    }

    MimeToolStandIn tool{temp.file("tools")};
};

TEST_F(SetFileLinksKillTest, AnUnregisterKilledInTheMiddleIsFinishedByTheNextOne) {
    Link("mp4,mkv,wm");
    ASSERT_EQ(SetFileLinks(), 0);
    ASSERT_EQ(Default("video/mp4"), "orvane.desktop;");

    // Giving every type up: the run is held in update-mime-database and killed there.
    Link("");
    tool.Hold(true);
    EXPECT_TRUE(RunKilled([&](QProcess&) { return tool.WaitUntilRan(std::chrono::seconds(30)); }));
    tool.Hold(false);

    QString error;
    ASSERT_EQ(SetFileLinks(&error), 0) << error.toStdString();
    EXPECT_EQ(Default("video/mp4"), "vlc.desktop;");
    EXPECT_EQ(Default("video/x-matroska"), "vlc.desktop;mpv.desktop;");
    EXPECT_EQ(ReadFile(List()).find("orvane"), std::string::npos) << ReadFile(List());
}

TEST_F(SetFileLinksKillTest, RunsKilledAtRandomMomentsThenACleanUnregisterGiveTheListBackWhole) {
    const char* const choices[] = {"mp4,mkv,wm,avi", "", "mkv", "wm,rmvb,mp4", "avi,flv,mkv"};
    tool.Pause("0.03");
    // How long a whole run takes here (the quicker of two, the machine may be busy): the kills
    // fall anywhere inside that time.
    qint64 quickest = 0;
    for (const char* extensions : {choices[0], choices[1]}) {
        Link(extensions);
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(SetFileLinks(), 0);
        quickest = quickest ? std::min(quickest, timer.elapsed()) : timer.elapsed();
    }
    const int runMs = static_cast<int>(quickest) + 10;

    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", a run takes " + std::to_string(runMs) + " ms");
    std::mt19937 random(seed);
    int killed = 0;
    for (int i = 0; i < 30; ++i) {
        Link(choices[random() % std::size(choices)]);
        const auto delay = std::chrono::milliseconds(random() % runMs);
        killed += RunKilled([&](QProcess& run) { return !run.waitForFinished(delay.count()); });
    }
    EXPECT_GT(killed, 5);

    Link("");
    QString error;
    ASSERT_EQ(SetFileLinks(&error), 0) << error.toStdString();
    EXPECT_EQ(ReadFile(List()), kOriginal);
    EXPECT_TRUE(Temporaries().empty());
}

// The machine's hive cannot be read: the run fails with the reason and writes no hive, not even
// the user's, and the desktop stays as it was.
TEST_F(SetFileLinksKillTest, AnUnreadableMachineHiveFailsTheRunAndWritesNoHive) {
    const std::string user = platform::RegistryDirectory() + "/HKEY_CURRENT_USER.hive";
    const std::string machine = platform::RegistryDirectory() + "/HKEY_LOCAL_MACHINE.hive";
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    std::vector<Case> cases = {
        {"a folder", [&] { fs::create_directory(machine); }},
        {"a link that loops", [&] { fs::create_symlink(machine, machine); }},
    };
    if (::geteuid() != 0)  // root reads every file
        cases.push_back({"without read permission", [&] { ::chmod(machine.c_str(), 0200); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Link("avi");
        ASSERT_EQ(SetFileLinks(), 0);
        if (std::string(c.what) != "without read permission") fs::remove(machine);
        c.make();
        const std::string userBefore = ReadFile(user);
        const std::string listBefore = ReadFile(List());

        Link("avi,mkv");
        QString error;
        EXPECT_EQ(SetFileLinks(&error), 1);
        EXPECT_TRUE(error.contains("cannot read " + QString::fromStdString(machine)))
            << error.toStdString();
        EXPECT_EQ(ReadFile(user), userBefore);
        EXPECT_EQ(ReadFile(List()), listBefore);
        fs::remove_all(machine);
    }
}

}  // namespace
