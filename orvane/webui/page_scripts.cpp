#include "page_scripts.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QWebSettings>
#include <cstring>

namespace {

constexpr char kWatchdogOption[] = "JSC_watchdog";
// The engine's own class for the work it runs later on a thread of its own.
constexpr char kEngineWorkItem[] = "WTF::WorkQueue::WorkItemQt";

// The engine arms its watchdog with a timer of that kind, started on the thread that runs the
// script and then moved to the watchdog's thread. Qt makes a timer of more than 20 ms coarse,
// which fires up to 5 % early, and the engine cuts an interval it reckons in microseconds down
// to whole milliseconds. A watchdog that fires before its deadline takes itself for a stale
// one and is never armed again, so the script it was to end runs for ever: measured here, most
// endless scripts were never ended. As the timer moves, this filter puts a precise one a
// millisecond longer in its place, which fires at the deadline or just after it.
class WatchdogTimerFix : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::ThreadChange ||
            std::strcmp(object->metaObject()->className(), kEngineWorkItem) != 0)
            return false;
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(object->thread());
        if (!dispatcher) return false;
        for (const auto& timer : dispatcher->registeredTimers(object)) {
            object->killTimer(timer.timerId);
            object->startTimer(timer.interval + 1, Qt::PreciseTimer);
        }
        return false;  // the move itself takes the new timer along
    }
};

}  // namespace

void BoundPageScripts() {
    static bool bound = false;
    if (bound || !QCoreApplication::instance()) return;
    bound = true;
    QCoreApplication::instance()->installEventFilter(
        new WatchdogTimerFix(QCoreApplication::instance()));

    const bool wasSet = qEnvironmentVariableIsSet(kWatchdogOption);
    const QByteArray previous = qgetenv(kWatchdogOption);
    qputenv(kWatchdogOption, QByteArray::number(kPageScriptLimitMs));
    // The engine reads its options as its settings are first made. A browser this process
    // starts later must not inherit the bound.
    QWebSettings::globalSettings();
    if (wasSet)
        qputenv(kWatchdogOption, previous);
    else
        qunsetenv(kWatchdogOption);
}
