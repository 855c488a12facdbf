#include "desktop_file_types.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "app_paths.h"
#include "desktop_defaults.h"
#include "desktop_file_texts.h"
#include "file_associations.h"
#include "platform/paths.h"
#include "players_files.h"

namespace {

QString UserDataDir() { return QString::fromStdString(platform::UserDataDir()); }

QString RefreshMimeDatabase() {
    const QString folder = UserDataDir() + "/mime";
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start("update-mime-database", {folder});
    if (!tool.waitForStarted(10000))
        return "cannot run update-mime-database: " + tool.errorString();
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished(5000);
        return "update-mime-database did not finish for " + folder;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return "update-mime-database failed: " + QString::fromLocal8Bit(tool.readAll()).trimmed();
    return QString();
}

// The package and the database built from it: the database is refreshed whenever the
// package changed, when it was never built, and when it is older than the packages (a run
// killed between changing the package and refreshing it).
QString ProjectMimePackage(const QStringList& extensions) {
    QString error;
    const QStringList own = ExtensionsNeedingOwnType(extensions);
    const PlayersFilePlace place = MimePackagesPlace();
    const bool changed = PutPlayersFile(place, own.isEmpty() ? QString() : PlayersFileName(place),
                                        own.isEmpty() ? QString() : MimePackageXml(own), error);
    const QFileInfo built(UserDataDir() + "/mime/mime.cache");
    const QFileInfo packages(place.folder);
    const bool stale =
        built.exists() && packages.exists() && built.lastModified() < packages.lastModified();
    if (error.isEmpty() && (changed || stale || (!own.isEmpty() && !built.exists())))
        error = RefreshMimeDatabase();
    return error;
}

// Writes only the player's own entry; with no types every entry of the player's goes, and
// nothing else.
QString ProjectDesktopEntry(const QString& name, const QStringList& types) {
    QString error;
    PutPlayersFile(ApplicationsPlace(), name,
                   types.isEmpty() ? QString() : DesktopEntryText(AppFilePath("orvane.exe"), types),
                   error);
    return error;
}

QStringList RegisteredExtensions() {
    QStringList registered;
    for (const QString& ext : AssociationExtensions())
        if (IsFileAssociationRegistered(ext)) registered << ext;
    return registered;
}

QStringList TypesOf(const QStringList& extensions) {
    QStringList types;
    for (const QString& ext : extensions)
        if (!types.contains(DesktopMimeType(ext))) types << DesktopMimeType(ext);
    return types;
}

// A name of the player's entries that no desktop entry answers to any more: the desktop skips
// such a default, so the type opens with nothing the user chose. `entry`, the player's own,
// counts as gone when it goes with this save.
bool IsGoneEntry(const std::string& name, const QString& entry, bool entryGoes) {
    const QString file = QString::fromStdString(name);
    if (!IsPlayersFileName(ApplicationsPlace(), file)) return false;
    if (file == entry) return entryGoes;
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, file).isEmpty();
}

DefaultsChange ChangeOfDefaults(const QStringList& types, const QString& entry) {
    const bool entryGoes = types.isEmpty();
    return {types, TypesOf(AssociationExtensions()), entry.toStdString(),
            [entry, entryGoes](const std::string& name) {
                return IsGoneEntry(name, entry, entryGoes);
            }};
}

}  // namespace

QString DesktopEntryPath() {
    return ApplicationsPlace().folder + "/" + PlayersFileName(ApplicationsPlace());
}

QString MimePackagePath() {
    return MimePackagesPlace().folder + "/" + PlayersFileName(MimePackagesPlace());
}

QString MimeAppsListPath() {
    const std::string config = platform::UserConfigDir();
    return config.empty() ? QString() : QString::fromStdString(config + "/mimeapps.list");
}

AssociationSave::AssociationSave() : registry_(std::make_unique<platform::RegistryTransaction>()) {}

AssociationSave::~AssociationSave() = default;

QString AssociationSave::Finish() {
    if (!registry_) return "the associations were saved already";
    const QStringList extensions = RegisteredExtensions();
    const QStringList types = TypesOf(extensions);
    const QString entry = PlayersFileName(ApplicationsPlace());
    DefaultsProjection defaults(ChangeOfDefaults(types, entry), MimeAppsListPath());
    const bool committed = registry_->Commit();
    const QString registryError = QString::fromStdString(registry_->Error());
    // The lock goes before the slow steps: the desktop only follows what the registry holds.
    registry_.reset();
    if (!committed) {
        qDebug() << "file types not saved in the registry:" << registryError;
        return registryError;
    }

    // A kill between two steps leaves what the next save mends: the entry is there before the
    // list names it, and goes only once the list no longer does.
    const QString package = ProjectMimePackage(extensions);
    const QString written = types.isEmpty() ? QString() : ProjectDesktopEntry(entry, types);
    const QString listed =
        defaults.Apply(written.isEmpty(), [] { return TypesOf(RegisteredExtensions()); });
    const QString removed =
        types.isEmpty() && listed.isEmpty() ? ProjectDesktopEntry(entry, {}) : QString();
    QString error;
    for (const QString& step : {package, written, listed, removed})
        if (error.isEmpty()) error = step;
    if (!error.isEmpty()) qDebug() << "file types not projected onto the desktop:" << error;
    return error;
}

QString ProjectFileAssociations() { return AssociationSave().Finish(); }
