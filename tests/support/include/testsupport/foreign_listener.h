// A loopback TCP server of another user of the machine, for tests of what a client must not
// talk to: a child process that takes the user's identity, listens on 127.0.0.1 and answers
// each connection with a fixed text, telling the test what its clients did.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace testsupport {

class ForeignListener {
public:
    // Listens as `uid` (a child that takes that user and group id, without supplementary
    // groups; needs root unless it is the user running the test) on 127.0.0.1:`port`, or on a
    // port of the system's choice when 0.
    // Each connection it accepts gets `answer` at once and is closed when its client closes.
    explicit ForeignListener(uid_t uid, int port = 0, std::string answer = std::string());
    ~ForeignListener();
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    // The port it listens on; 0 when it could not.
    int Port() const { return port_; }
    // What its clients did so far, one letter an event, sorted: 'a' a connection accepted,
    // 'b' a byte received, 'c' a connection closed by its client ("aacc": two connections
    // came and went without a byte). Waits at most `limit` until `closes` connections have
    // been closed.
    std::string Events(int closes = 0, std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    pid_t child_ = -1;
    int control_ = -1;  // closed to end the child
    int report_ = -1;   // the child's events
    int port_ = 0;
    std::string events_;
};

}  // namespace testsupport
