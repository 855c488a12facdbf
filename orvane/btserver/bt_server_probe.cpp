#include "bt_server_probe.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

#include "app_paths.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

namespace {

// How often the start looks whether the new server serves yet.
constexpr int kServingLookMs = 5;

bool StartServerProcess() {
    // The path goes as it is, not through a command line that a quote in it would break.
    return platform::StartProcess(AppFilePath("orvane.exe").toStdString(), {"-startbt"}) != nullptr;
}

// Whether another process holds the segment of `memory`. The first look lets go of a segment
// whose holder died (the last detach removes it); one that is still there then has a live
// holder.
bool HeldByAnother(QSharedMemory& memory) {
    for (int look = 0; look < 2; ++look) {
        if (!platform::AttachSegment(memory, QSharedMemory::ReadOnly)) return false;
        memory.detach();
    }
    return true;
}

// Waits until a BT server serves or `ms` have passed.
void WaitUntilServing(int ms) {
    QElapsedTimer clock;
    clock.start();
    platform::UserSegment marker(QStringLiteral("btserver"));
    while (!HeldByAnother(marker)) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0) return;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, kServingLookMs)));
    }
}

}  // namespace

bool IsBtServerRunning() {
    platform::UserSegment memory(QStringLiteral("btserver"));
    // Holding the segment for a moment is the test; `memory` lets it go again at once.
    return !platform::ProbeAndCreateSegment(memory, 1);
}

bool IsBtServerServing() {
    platform::UserSegment marker(QStringLiteral("btserver"));
    return HeldByAnother(marker);
}

bool StartBtServer() {
    if (IsBtServerRunning()) return true;
    const bool started = StartServerProcess();
    // The rest of the start-up asks the server for its stream address: as soon as it serves,
    // there is an answer.
    WaitUntilServing(kBtServerStartMs);
    return started;
}

bool LaunchBtServer() { return IsBtServerRunning() || StartServerProcess(); }
