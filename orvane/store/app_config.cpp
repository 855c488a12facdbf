#include "app_config.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app_paths.h"
#include "platform/ini_file.h"
#include "platform/own_folder.h"
#include "platform/paths.h"

namespace {

const char kDefaultBaseUrl[] = "http://127.0.0.1:8600/Orvane/";

// Read from the user's copy, or the shipped one; written to the user's copy.
QString PathIni() { return AppFilePath("ini\\path.ini"); }
QString PathIniToWrite() { return AppWritePath("ini\\path.ini"); }

QString UserCacheFolder() {
    const std::string cache = platform::UserCacheDir();
    return cache.empty() ? QString() : QString::fromStdString(cache + "/orvane");
}

// Whether a media folder may take downloads: only a folder of the user's own, since whoever
// else can write there could put a link where a download is about to land.
bool IsUsableFolder(const QString& path, std::string* why) {
    return !path.isEmpty() && platform::IsOwnFolder(QDir::cleanPath(path).toStdString(),
                                                    platform::OwnFolderRule::OwnerOnly, why);
}

// The default folder, made; empty (with a debug line) when it cannot be made the user's own.
QString DefaultCacheFolder() {
    const QString folder = UserCacheFolder();
    std::string why;
    if (folder.isEmpty() ||
        !platform::MakeOwnFolder(folder.toStdString(), platform::OwnFolderRule::OwnerOnly, true,
                                 &why)) {
        qDebug() << "no media folder of the user's own:"
                 << (folder.isEmpty() ? "no cache folder" : QString::fromStdString(why));
        return QString();
    }
    return folder;
}

}  // namespace

QString DataDirPath(const QString& name) {
    const QString folder = AppWritePath("..\\data");
    // No folder of the user's own: nothing is kept (never a name relative to the current folder).
    if (folder.isEmpty()) return QString();
    if (!QFileInfo(folder).isDir()) MakePath(folder);
    return PathJoin(folder, name);
}

QString BaseUrl(const QString& relative) {
    QString base = QString::fromStdString(platform::IniReadString(
        AppFilePath("..\\cfg\\config.ini").toStdString(), "param", "baseurl", ""));
    if (base.isEmpty()) base = QString::fromLatin1(kDefaultBaseUrl);
    if (!base.endsWith('/')) base += '/';
    return base + relative;
}

QString DefaultCacheFolderPath() { return UserCacheFolder(); }

QString ResolveServiceOrigin() {
    QString url = QString::fromStdString(platform::IniReadString(
        AppFilePath("..\\cfg\\config.ini").toStdString(), "param", "resolveurl", ""));
    if (url.isEmpty()) url = BaseUrl(QString());
    // Only the host is configured: the service's path is fixed.
    return QUrl(url)
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .toString();
}

QString CacheSavePath(const QString& subPath) {
    const QString saved = QString::fromStdString(
        platform::IniReadString(PathIni().toStdString(), "AppSetting", "savePath", ""));
    std::string why;
    if (QFileInfo(saved).isDir()) {
        if (IsUsableFolder(saved, &why)) return PathJoin(saved, subPath);
        qDebug() << "the media folder" << saved << "is not used:" << QString::fromStdString(why)
                 << "- the default one is";
        // The user's choice stays recorded: the folder may be made private again.
        const QString folder = DefaultCacheFolder();
        return folder.isEmpty() ? QString() : PathJoin(folder, subPath);
    }
    // The folder is what gets recorded, not the caller's path below it.
    const QString folder = DefaultCacheFolder();
    if (folder.isEmpty()) return QString();
    platform::IniWriteString(PathIniToWrite().toStdString(), "AppSetting", "savePath",
                             folder.toStdString());
    return PathJoin(folder, subPath);
}

bool SetCacheSavePath(const QString& folder) {
    QString path = QString(folder).replace('\\', '/');
    MakePath(path);
    if (!path.endsWith('/')) path += '/';
    return platform::IniWriteString(PathIniToWrite().toStdString(), "AppSetting", "savePath",
                                    path.toStdString());
}
