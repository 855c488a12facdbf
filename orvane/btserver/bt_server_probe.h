// The one BT server process of the desktop: is it running, and starting it.
#pragma once

// True when another process holds the shared-memory segment "btserver". A probe: it takes the
// segment for a moment when nobody holds it.
bool IsBtServerRunning();

// True when another process holds the segment "btserver", which a BT server takes once it
// serves streams and its pipe: told without taking the segment.
bool IsBtServerServing();

// Starts the desktop program with "-startbt" unless a BT server runs already (then true at
// once). Waits until the new server serves, at most kBtServerStartMs, then answers whether
// the process was started.
bool StartBtServer();

// The same start without the wait: the caller gives the new process its second some other
// way. True when a BT server runs or the process was started.
bool LaunchBtServer();

// How long a new BT server is given to take its segment and open its pipe.
constexpr int kBtServerStartMs = 1000;
