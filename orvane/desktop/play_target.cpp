#include "play_target.h"

#include <sys/stat.h>

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <filesystem>

#include "file_names.h"
#include "platform/regular_file.h"
#include "torrent_name.h"

namespace {

// Torrent files are small; anything this large is not one, and is not read whole.
constexpr std::size_t kLargestTorrent = 64 * 1024 * 1024;

bool IsLink(const QString& argument) {
    return argument.startsWith(QLatin1String("magnet:"), Qt::CaseInsensitive) ||
           argument.startsWith(QLatin1String("kvbt:"), Qt::CaseInsensitive);
}

bool HasScheme(const QString& argument) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(argument).hasMatch();
}

// Empty when the file is a torrent the player can stream; else why not.
QString TorrentProblem(platform::RegularFile& file) {
    std::string torrent;
    if (!file.ReadAll(torrent, kLargestTorrent))
        return QStringLiteral("not read as a torrent file (") +
               QString::fromStdString(file.Error()) + ')';
    if (TorrentContentName(QByteArray::fromStdString(torrent)).isEmpty())
        return QStringLiteral("not a torrent file (no content named in its info dictionary)");
    return QString();
}

// `path` made absolute against the current folder, "." and ".." resolved as the name reads
// (links are not followed), every byte of the name kept.
QString AbsoluteName(const QString& path) {
    if (path.startsWith(QLatin1Char('/'))) return QDir::cleanPath(path);
    std::error_code ignored;
    const std::string folder = std::filesystem::current_path(ignored).native();
    return QDir::cleanPath(FileNameFromBytes(QByteArray::fromStdString(folder)) + '/' + path);
}

std::optional<PlayTarget> ReadLocalFile(const QString& path, const QString& shown, QString& error) {
    const QString name = AbsoluteName(path);
    const QByteArray bytes = FileNameToBytes(name);
    struct stat status {};
    if (bytes.contains('\0') || ::stat(bytes.constData(), &status) != 0) {
        error = shown + QStringLiteral(": no such file");
        return std::nullopt;
    }
    if (S_ISDIR(status.st_mode)) {
        error = shown + QStringLiteral(": is a folder, not a video file");
        return std::nullopt;
    }
    // Only a regular file plays: a device or a FIFO would feed the player without end or
    // keep it waiting for a writer before any window opens.
    platform::RegularFile file(bytes.toStdString());
    if (!file.IsOpen()) {
        error = shown + QStringLiteral(": cannot be played (") +
                QString::fromStdString(file.Error()) + ')';
        return std::nullopt;
    }
    const bool torrent = name.endsWith(QLatin1String(".torrent"), Qt::CaseInsensitive);
    if (torrent) {
        const QString problem = TorrentProblem(file);
        if (!problem.isEmpty()) {
            error = shown + QStringLiteral(": ") + problem;
            return std::nullopt;
        }
    }
    return PlayTarget{torrent ? kPlayTorrentFile : kPlayLocalFile, name};
}

}  // namespace

std::optional<PlayTarget> ReadPlayTarget(const QString& argument, QString& error) {
    const QString trimmed = argument.trimmed();
    if (trimmed.isEmpty()) {
        error = QStringLiteral("an empty argument names nothing to play");
        return std::nullopt;
    }
    if (IsLink(trimmed)) return PlayTarget{kPlayLink, trimmed};
    if (trimmed.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        const QUrl url(trimmed);
        if (!url.isValid() || !url.isLocalFile()) {
            error = argument + QStringLiteral(": not a local file address");
            return std::nullopt;
        }
        return ReadLocalFile(FileNameFromUrl(url), argument, error);
    }
    if (HasScheme(trimmed)) return PlayTarget{kPlayDirectUrl, trimmed};
    return ReadLocalFile(argument, argument, error);
}
