#include "own_servers.h"

#include <unistd.h>

#include <optional>
#include <string>

#include "platform/socket_owner.h"

bool IsOwnLoopbackServer(const QUrl& url, QString* reason) {
    const QString host = url.host();
    const int port =
        url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    const QString where = host + ':' + QString::number(port);
    QString why;
    if (!platform::IsLoopbackAddress(host.toStdString()) || port <= 0 || port > 65535) {
        why = QStringLiteral("%1 is no loopback server").arg(url.toString());
    } else {
        std::string error;
        const std::optional<uid_t> owner = platform::ConnectedServerOwner(
            host.toStdString(), static_cast<std::uint16_t>(port), kOwnServerLookMs, error);
        if (owner && *owner == ::geteuid()) return true;
        why = owner ? QStringLiteral("the server at %1 is another user's (uid %2)")
                          .arg(where)
                          .arg(*owner)
                    : QStringLiteral("the server at %1 is not known to be this user's: %2")
                          .arg(where, QString::fromStdString(error));
    }
    if (reason) *reason = why;
    return false;
}
