// The desktop program started as a user starts it, for the end-to-end tests: `orvane <what>`
// from an install folder of the test's own, with the play report on, and what the program
// prints read line by line. Also what the tests need around it: the BT server processes that
// a player started, closing a player's window the way a window manager asks it to, and a
// look at the display.
#pragma once

#include <sys/types.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpressionMatch>
#include <QStringList>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

class DesktopPlayerProcess {
public:
    // Starts <bin>/orvane with `arguments` in `workingDirectory`, with the environment of the
    // test and `environment` on top; through `launcher` (a program and its arguments that
    // runs the rest of its command line, such as one that changes the user) when given.
    DesktopPlayerProcess(const std::string& bin, const QStringList& arguments,
                         const QProcessEnvironment& environment,
                         const QString& workingDirectory = QString(),
                         const QStringList& launcher = QStringList());
    ~DesktopPlayerProcess();
    DesktopPlayerProcess(const DesktopPlayerProcess&) = delete;
    DesktopPlayerProcess& operator=(const DesktopPlayerProcess&) = delete;

    qint64 Pid() const { return process_.processId(); }
    // The next printed line, after the last one found, that matches `pattern`; empty when
    // none comes within `limit` or the program ends first.
    std::optional<QRegularExpressionMatch> WaitForLine(
        const QString& pattern, std::chrono::milliseconds limit = std::chrono::seconds(120));
    // The exit code once the program ended within `limit`; empty otherwise.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Everything printed so far, and the end of the error output, for failure messages.
    QString Output() const { return lines_.join('\n'); }
    QString ErrorTail() const;
    // The whole error output so far, of the program and of what it started.
    QString Errors() const;

private:
    void ReadLines();

    QProcess process_;
    QString errorFile_;
    QString pending_;
    QStringList lines_;
    int next_ = 0;  // the first line WaitForLine has not passed yet
};

// In a test: waits (DesktopPlayerProcess::WaitForLine) for a line of `player` matching
// `pattern`, and fails with all the player printed when none comes.
#define ASSERT_LINE(player, pattern)                                         \
    ASSERT_TRUE((player).WaitForLine(pattern))                               \
        << "no line matching " << QString(pattern).toStdString() << " in:\n" \
        << (player).Output().toStdString() << "\nerrors:\n"                  \
        << (player).ErrorTail().toStdString()

// The processes running <bin>/orvane -startbt.
std::vector<pid_t> BtServersOf(const std::string& bin);
// Sends `signalNumber` to `pid` and waits until it is gone, `limit` at most. True when gone.
bool SignalAndWait(pid_t pid, int signalNumber,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));
// Kills `pid` with SIGKILL, as a crash ends it, and waits (bounded) until it is gone.
bool KillAndWait(pid_t pid);
// Ends `pid` as a session's end does (SIGTERM), so that it removes what it shared, and kills
// it when it has not ended within a while. True when gone.
bool EndAndWait(pid_t pid);

// The largest shown top-level window of process `pid`; 0 when it has none.
unsigned long LargestWindowOf(qint64 pid);
// Asks that window to close, as a window manager does (WM_DELETE_WINDOW). False when the
// process has no such window.
bool AskToCloseWindowOf(qint64 pid);

// The whole display as it is now.
QImage GrabDisplay();
// True when `image` holds a video's colourful picture: strongly coloured pixels of many hues,
// which the player's own dark form with its blue slider does not have.
bool ShowsColourfulPicture(const QImage& image);
// Whether the display comes to show such a picture within a few seconds: the engine reports
// its first frame when it has drawn it, and the X server may show it a moment later.
bool DisplayShowsColourfulPicture();

// A UDP port on 127.0.0.1 that was free a moment ago.
quint16 FreeUdpPort();

// What a player of a user of the test's own is started with: the data, configuration and cache
// folders in `folder` (empty at first: settings, registry and the stream cache start empty),
// the play report on with its screenshot there (the test decides when a player ends), and a
// hand-off port of its own (players of other tests may run beside it).
QProcessEnvironment TestUserEnvironment(const std::string& folder);
