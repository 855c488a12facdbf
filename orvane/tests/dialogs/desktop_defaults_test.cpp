// The user's defaults in mimeapps.list around the player's: what a save writes, and what it
// does with a list that is a link, read-only, or no plain file at all.
#include "desktop_defaults.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "association_test_support.h"
#include "desktop_file_types.h"
#include "file_associations.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "testsupport/hostile_files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

const char kHead[] = "[Default Applications]\n";

// The player's entry is orvane-2.desktop (the user has an orvane.desktop of their own);
// orvane-3.desktop was the player's once and is gone.
DefaultsChange Change(const QStringList& types, bool entryGoes = false) {
    return {types,
            {"video/mp4", "video/x-matroska", "video/x-msvideo"},
            "orvane-2.desktop",
            [entryGoes](const std::string& name) {
                return name == "orvane-3.desktop" || (entryGoes && name == "orvane-2.desktop");
            }};
}

TEST(ProjectDefaultsTest, ThePlayersTypesAreTakenOverAndEveryOtherOneGetsItsOwnDefaultBack) {
    const KeptDefaults kept = {{"video/mp4", "vlc.desktop;"}, {"video/x-matroska", ""}};
    const struct {
        const char* what;
        std::string line;
        DefaultsChange change;
        std::string after;
    } cases[] = {
        {"taken over from its kept default", "video/mp4=vlc.desktop;", Change({"video/mp4"}),
         "video/mp4=orvane-2.desktop;"},
        {"changed since it was kept: someone's new choice", "video/mp4=mpv.desktop;",
         Change({"video/mp4"}), "video/mp4=mpv.desktop;"},
        {"naming the player's gone entry", "video/mp4=orvane-3.desktop;", Change({"video/mp4"}),
         "video/mp4=orvane-2.desktop;"},
        {"given back", "video/mp4=orvane-2.desktop;", Change({}), "video/mp4=vlc.desktop;"},
        {"given back from the gone entry", "video/mp4=orvane-3.desktop;", Change({}),
         "video/mp4=vlc.desktop;"},
        {"given back as no default", "video/x-matroska=orvane-2.desktop;", Change({}), ""},
        {"the gone entry without a kept default", "video/webm=orvane-3.desktop;mpv.desktop;",
         Change({}), "video/webm=mpv.desktop;"},
        {"a gone entry behind another program's", "video/ogg=mpv.desktop;orvane-3.desktop;",
         Change({"video/mp4"}), "video/ogg=mpv.desktop;"},
        {"the player's as the user's own choice for a type it never takes",
         "video/webm=orvane-2.desktop;", Change({"video/mp4"}), "video/webm=orvane-2.desktop;"},
        {"that choice once the entry goes", "video/webm=orvane-2.desktop;mpv.desktop;",
         Change({}, true), "video/webm=mpv.desktop;"},
        {"the user's own orvane.desktop", "video/webm=orvane.desktop;", Change({}, true),
         "video/webm=orvane.desktop;"},
        {"a type the player never took with no kept default", "video/x-msvideo=orvane-2.desktop;",
         Change({}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string list = kHead + c.line + "\n";
        const std::string after = c.after.empty() ? kHead : kHead + c.after + "\n";
        EXPECT_EQ(ProjectDefaults(list, c.change, kept, true), after);
    }
    // Without the entry written, nothing is taken over; the rest is done all the same.
    EXPECT_EQ(ProjectDefaults(
                  std::string(kHead) + "video/mp4=vlc.desktop;\nvideo/ogg=orvane-3.desktop;\n",
                  Change({"video/mp4"}), kept, false),
              std::string(kHead) + "video/mp4=vlc.desktop;\n");
}

class DesktopDefaultsTest : public DesktopAssociationTest {
protected:
    const std::string original = std::string(kHead) + "video/mp4=vlc.desktop;\n";
    static std::vector<std::string> Kept() {
        return platform::RegistryValueNames(platform::Hive::CurrentUser,
                                            "Software\\orvane\\MimeDefaults");
    }
};

// A list that the user keeps elsewhere (a dotfiles folder) stays a link, also while the file
// it points at does not exist yet; a read-only one is left as it is and the save says why.
TEST_F(DesktopDefaultsTest, AListKeptElsewhereIsWrittenThroughAndAReadOnlyOneIsLeftAlone) {
    fs::create_directories(temp.file("dotfiles"));
    fs::create_directories(fs::path(List()).parent_path());
    fs::create_symlink(temp.file("dotfiles/mimeapps.list"), List());
    RegisterFileAssociations("mp4");
    EXPECT_EQ(ProjectFileAssociations(), QString());
    EXPECT_TRUE(fs::is_symlink(List()));
    EXPECT_EQ(ReadFile(temp.file("dotfiles/mimeapps.list")),
              std::string(kHead) + "video/mp4=orvane.desktop;\n");
    UnregisterFileAssociations("mp4");
    EXPECT_EQ(ProjectFileAssociations(), QString());
    EXPECT_TRUE(fs::is_symlink(List()));
    EXPECT_EQ(ReadFile(temp.file("dotfiles/mimeapps.list")), kHead);

    fs::remove(List());
    WriteFile(List(), original);
    ::chmod(List().c_str(), 0444);
    RegisterFileAssociations("mp4");
    EXPECT_TRUE(ProjectFileAssociations().contains("read-only"));
    EXPECT_EQ(ReadFile(List()), original);
    EXPECT_EQ(fs::status(List()).permissions(), fs::perms(0444));

    // Writable again: giving the type up ends where it began, with nothing kept.
    ::chmod(List().c_str(), 0644);
    UnregisterFileAssociations("mp4");
    EXPECT_EQ(ProjectFileAssociations(), QString());
    EXPECT_EQ(ReadFile(List()), original);
    EXPECT_TRUE(Kept().empty());

    // A list that cannot be rewritten still names the player's entry, which stays with it
    // until the list no longer does.
    const std::string entry = platform::UserDataDir() + "/applications/orvane.desktop";
    RegisterFileAssociations("mp4");
    EXPECT_EQ(ProjectFileAssociations(), QString());
    ::chmod(List().c_str(), 0444);
    UnregisterFileAssociations("mp4");
    EXPECT_TRUE(ProjectFileAssociations().contains("read-only"));
    EXPECT_TRUE(fs::exists(entry));
    ::chmod(List().c_str(), 0644);
    EXPECT_EQ(ProjectFileAssociations(), QString());
    EXPECT_EQ(ReadFile(List()), original);
    EXPECT_FALSE(fs::exists(entry));
}

// A hive or list that is a FIFO (a plain open waits for a writer for ever) or a link to
// /dev/zero (endless) is refused at once with its reason, and stays as it is.
TEST_F(DesktopDefaultsTest, AHiveOrAListThatIsNoPlainFileIsRefusedAtOnce) {
    const std::string hive = platform::RegistryDirectory() + "/HKEY_CURRENT_USER.hive";
    fs::create_directories(platform::RegistryDirectory());
    fs::create_directories(fs::path(List()).parent_path());
    const struct {
        const char* what;
        std::string path;
        bool fifo;
        const char* reason;
    } cases[] = {
        {"hive: a FIFO", hive, true, "a FIFO, not a regular file"},
        {"hive: a link to /dev/zero", hive, false, "a character device, not a regular file"},
        {"list: a FIFO", List(), true, "a FIFO, not a regular file"},
        {"list: a link to /dev/zero", List(), false, "a character device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fifo)
            ASSERT_EQ(::mkfifo(c.path.c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", c.path);
        QString error;
        EXPECT_TRUE(testsupport::ReturnsWithinFreeing(
            [&] {
                AssociationSave save;
                RegisterFileAssociations("mp4");
                error = save.Finish();
            },
            {c.path}, std::chrono::seconds(10)));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_EQ(fs::symlink_status(c.path).type(),
                  c.fifo ? fs::file_type::fifo : fs::file_type::symlink);
        fs::remove(c.path);
    }
}

}  // namespace
