// Debug output of this process, from any thread, for the object's lifetime.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

class DebugOutput {
public:
    DebugOutput() {
        Lines().clear();
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                std::lock_guard<std::mutex> guard(Lock());
                Lines() << text;
            });
    }
    ~DebugOutput() { qInstallMessageHandler(previous_); }
    DebugOutput(const DebugOutput&) = delete;
    DebugOutput& operator=(const DebugOutput&) = delete;

    // The lines that contain `part`.
    QStringList With(const QString& part) const {
        std::lock_guard<std::mutex> guard(Lock());
        return Lines().filter(part);
    }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }
    QtMessageHandler previous_;
};
