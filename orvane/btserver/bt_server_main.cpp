#include "bt_server_main.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app_paths.h"
#include "app_values.h"
#include "bt_server_probe.h"
#include "msg_thread.h"
#include "platform/shared_memory.h"
#include "runtime_lock.h"
#include "shared_memory_segments.h"
#include "streaming_exports.h"
#include "streaming_library.h"

namespace {

// How long the routine waits for the pipe thread to finish the exchange in progress.
constexpr unsigned long kPipeThreadStopMs = 5000;
// How long the pipe thread may take to make its pipe.
constexpr int kPipeMakeMs = 5000;
// Ports of the system's choosing tried when the range has none: each can be taken by another
// program between the probe and the service's own bind, as any port of the range can.
constexpr int kSystemPortTries = 8;
// A player that looks for a BT server holds the marker for a moment when it finds none; the
// marker is tried again for this long before the routine gives up.
constexpr int kMarkerTries = 50;
constexpr unsigned long kMarkerRetryMs = 20;
// How often a marker found held is looked at again before it is taken for a serving server's.
constexpr int kMarkerLooks = 5;

// The service answers task queries only once its server listens.
bool StreamServiceRunning() {
    ZP2PTaskInfo record{};
    record.cbSize = sizeof(ZP2PTaskInfo);
    if (!P2PGetTaskInfo("", &record)) return false;
    P2PFreeTaskInfoData(&record);
    return true;
}

// Whether another BT server serves: its marker stays held over a few looks. A player that
// looks for a BT server holds the marker for a moment too, which ends no start.
bool AnotherServes() {
    for (int i = 0; i < kMarkerLooks; ++i) {
        if (!IsBtServerServing()) return false;
        QThread::msleep(kMarkerRetryMs);
    }
    return true;
}

// Serves the pipe, takes the marker and runs the event loop until the pipe ends or the loop
// is quit.
void ServePipe(QMsgThread& thread, std::unique_ptr<platform::UserSegment>& marker) {
    // Once the pipe is gone ("quit" or a broken pipe) this process serves nobody: it ends,
    // so that its marker does not keep the next player from starting a working BT server.
    const auto quitWhenDone =
        QObject::connect(&thread, &QThread::finished, QCoreApplication::instance(),
                         &QCoreApplication::quit, Qt::QueuedConnection);
    thread.start(QThread::InheritPriority);
    // The marker says that streams and the pipe are served: a player that sees it asks the
    // pipe for the stream address at once.
    if (!thread.WaitForPipe(kPipeMakeMs)) {
        std::fprintf(stderr, "BT server not started: its pipe cannot be made\n");
    } else if (!TakeMarker(marker)) {
        std::fprintf(stderr,
                     "BT server not started: the marker \"btserver\" cannot be taken (%s)\n",
                     qPrintable(marker->errorString()));
    } else {
        QCoreApplication::exec();
    }
    // The loop has ended already; a quit queued by the stop below would end the next one.
    QObject::disconnect(quitWhenDone);
}

}  // namespace

bool TakeMarker(std::unique_ptr<platform::UserSegment>& marker) {
    for (int i = 0; i < kMarkerTries; ++i) {
        if (i > 0) QThread::msleep(kMarkerRetryMs);
        marker = std::make_unique<platform::UserSegment>(QStringLiteral("btserver"));
        if (platform::ProbeAndCreateSegment(*marker, 1)) return true;
        if (i == 0)
            qDebug() << "BT server: the marker is held, tried again for up to"
                     << kMarkerTries * kMarkerRetryMs << "ms";
    }
    return false;
}

int ProbeStreamPort(int first, int last) {
    for (int port = first; port <= last; ++port) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) return port;
    }
    // Every port of the range is taken, and another user may hold them all: any free port
    // serves as well, and only a port this process could listen on is ever published.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

int StartStreamService(int first, int last) {
    // Another program (another user's BT server starting at the same moment among them) can
    // take the probed port before the service binds it; the service then does not run, and
    // the next free port is tried.
    int from = first;
    for (int systemTries = 0; systemTries < kSystemPortTries;) {
        const int port = ProbeStreamPort(from, last);
        if (port == 0 || !P2PInitServer(port, 0, 0, "", 0, 0, "", 0, 0)) return 0;
        if (StreamServiceRunning()) return port;
        qDebug() << "stream server could not take port" << port;
        if (port >= from && port <= last)
            from = port + 1;
        else
            ++systemTries;
    }
    return 0;
}

void BtServerMain() {
    // Held for the routine's whole run, from before it loads the service, so that a second BT
    // server of the user ends at once even while the first is not serving yet (only then does
    // that one take the marker).
    RuntimeLock lock(RuntimeLock::InRuntimeFolder{"btserver.lock"});
    switch (lock.Take()) {
        case RuntimeLock::State::Taken:
            break;
        case RuntimeLock::State::HeldByOther:
            qDebug() << "BT server not started: another one of this user is starting or running";
            return;
        case RuntimeLock::State::Unusable:
            qDebug() << "BT server not started:" << lock.Error().c_str();
            return;
    }
    if (AnotherServes()) {
        qDebug() << "BT server not started: another BT server holds the marker";
        return;
    }

    if (!StreamingLibraryHandle() && !LoadStreamingLibrary(AppFilePath("Ferrule.dll"))) return;
    qDebug() << "Ferrule.dll Init";
    if (!LookupP2PInitServer() || !LookupP2PGetTaskInfo()) {
        std::fprintf(stderr, "BT server not started: the streaming library lacks its exports\n");
        return;
    }

    const int port = StartStreamService(kFirstStreamPort, kLastStreamPort);
    if (port == 0) {
        // Published, an address it does not serve would send the players' requests to
        // whoever listens there.
        std::fprintf(stderr,
                     "BT server not started: the stream server can listen on no loopback port "
                     "(%d-%d and every port the system hands out are taken)\n",
                     kFirstStreamPort, kLastStreamPort);
        return;
    }

    const QString btUrl = QString("http://127.0.0.1:%1/").arg(port);
    SetAppValue("bturl", btUrl);
    qDebug() << "Ferrule.dll ZP2PInitServer";
    SharedMemoryWrite("bturl", btUrl.toUtf8());

    std::unique_ptr<platform::UserSegment> marker;  // held until the routine returns
    auto thread = std::make_unique<QMsgThread>();
    ServePipe(*thread, marker);
    if (!thread->Stop(kPipeThreadStopMs)) {
        // A client connected but never sent its request, and the thread is still reading
        // it. The thread keeps using its object, so it is left to the process's end.
        qDebug() << "pipe thread did not stop";
        thread.release();
    }
}
