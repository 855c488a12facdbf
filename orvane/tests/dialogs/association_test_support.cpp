#include "association_test_support.h"

#include <sys/stat.h>

#include <QProcess>
#include <filesystem>

#include "app_paths.h"
#include "desktop_file_types.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "registry_values.h"

QString AssociationTest::Value(const QString& keyPath, const QString& name) {
    const QVariant value = RegistryRead(keyPath, name);
    return value.isValid() ? value.toString() : QString("<absent>");
}

bool AssociationTest::KeyExists(const QString& path) {
    platform::Hive hive;
    std::string key;
    return platform::ParseRegistryPath(path.toStdString(), hive, key) &&
           platform::RegistryKeyExists(hive, key);
}

AssociationTest::RegistryWritesBlocked::RegistryWritesBlocked() {
    const std::string folder = platform::RegistryDirectory();
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder + "/.lock");
    std::filesystem::create_directory(folder + "/.lock");
    ::chmod(folder.c_str(), 0500);
}

AssociationTest::RegistryWritesBlocked::~RegistryWritesBlocked() {
    const std::string folder = platform::RegistryDirectory();
    ::chmod(folder.c_str(), 0700);
    std::filesystem::remove(folder + "/.lock");
}

std::string DesktopAssociationTest::List() { return MimeAppsListPath().toStdString(); }

std::string DesktopAssociationTest::Default(const std::string& type) {
    return platform::IniReadString(List(), "Default Applications", type);
}

void DesktopAssociationTest::InstallDesktopProgram() {
    std::filesystem::create_directories(temp.file("bin"));
    for (const auto& [from, to] : {std::pair{ORVANE_DESKTOP_PROGRAM, "orvane"},
                                   std::pair{ORVANE_AX_LIBRARY, "liborvane_ax.so"}})
        std::filesystem::copy_file(from, temp.file("bin/") + to,
                                   std::filesystem::copy_options::overwrite_existing);
}

int DesktopAssociationTest::SetFileLinks(QString* error) {
    QProcess program;
    program.start(AppFilePath("orvane.exe"), {"-setfilelinks"});
    EXPECT_TRUE(program.waitForFinished(60000)) << program.errorString().toStdString();
    if (error) *error = QString::fromLocal8Bit(program.readAllStandardError());
    return program.exitCode();
}
