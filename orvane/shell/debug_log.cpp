#include "debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "app_paths.h"
#include "platform/write_all.h"

void DebugLogWrite(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Q_UNUSED(type);
    Q_UNUSED(context);
    static const QByteArray path = QFile::encodeName(AppWritePath(QStringLiteral("debug.log")));
    if (path.isEmpty()) return;
    // The log is the user's alone, and never written through a link at its name.
    const int fd =
        ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const QByteArray line = message.toLocal8Bit() + '\n';
    platform::WriteAll(fd, line.toStdString());
    ::close(fd);
}
