// The BT server routine: the body of the desktop program's "-startbt" mode.
#pragma once

#include <memory>

#include "platform/shared_memory.h"

// First and last loopback port that the stream server is offered.
inline constexpr int kFirstStreamPort = 17766;
inline constexpr int kLastStreamPort = 18000;

// Becomes the one BT server of this user, loads the streaming service from the install
// folder, starts it on a free loopback port, publishes the stream base URL and serves the
// pipe on a thread of its own while the application's event loop runs. Needs a
// QCoreApplication. Returns at once when another BT server of the user is starting or runs or
// the service cannot be loaded, and, with the reason on stderr, when the stream server can
// listen on no port; otherwise when the pipe has ended ("quit" or a broken pipe) or the event
// loop was quit. The "btserver" marker means "serving": it is taken once the stream server
// listens and the pipe is made, and held until the routine returns.
void BtServerMain();

// The first port from `first` to `last` on which 127.0.0.1 can be listened on; when none can,
// a free port of the system's choosing; 0 when there is none either.
int ProbeStreamPort(int first, int last);

// Starts the streaming service on the first port from `first` to `last` that it can serve
// on, else on a free port of the system's choosing, and answers that port; 0, with the
// service not serving, when there is none.
int StartStreamService(int first, int last);

// Takes the "btserver" marker into `marker`, trying again for a while when it is held (a
// player that looks for a BT server holds it for a moment). Each try has an object of its
// own: Qt's object of a segment cannot create it once its own create has failed. False when
// the marker stayed held.
bool TakeMarker(std::unique_ptr<platform::UserSegment>& marker);
