// The system's own servers (the stream server, the local file server) listen on the loopback
// address, where every user of the machine can listen as well, on a port that a server did
// not get or has left. A client of theirs talks to such an address only once a connection to
// it is taken by a socket of this user's.
#pragma once

#include <QString>
#include <QUrl>

// How long the look at a server may hold its caller: a loopback connection is made or refused
// at once; only a server that lets connections wait (its queue full) takes longer.
inline constexpr int kOwnServerLookMs = 500;

// True when `url` names a numeric loopback address whose server is this user's. A connection
// is made to tell, and closed again without a byte sent. False, with `reason` set, for any
// other address, a server of another user, a port nobody answers on, or an owner that cannot
// be told.
bool IsOwnLoopbackServer(const QUrl& url, QString* reason);
