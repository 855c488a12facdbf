#include "testsupport/foreign_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace testsupport {

namespace {

constexpr int kMaxClients = 32;

void Report(int out, char event) { (void)::write(out, &event, 1); }

// The child's part: only system calls and no allocation, since it is a fork of a program
// with threads. Ends when the test's end of `control` closes.
[[noreturn]] void Serve(uid_t uid, int port, const std::string& answer, int control, int out) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                               ::setresuid(uid, uid, uid) != 0))
        ::_exit(2);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    std::uint16_t bound = 0;
    if (listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::listen(listener, 16) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        bound = ntohs(address.sin_port);
    (void)::write(out, &bound, sizeof bound);
    if (bound == 0) ::_exit(3);

    pollfd fds[kMaxClients + 2];
    fds[0] = {control, POLLIN, 0};
    fds[1] = {listener, POLLIN, 0};
    int count = 2;
    char buffer[4096];
    for (;;) {
        if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) {
            if (errno == EINTR) continue;
            ::_exit(4);
        }
        if (fds[0].revents != 0) ::_exit(0);
        if ((fds[1].revents & POLLIN) && count < kMaxClients + 2) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                Report(out, 'a');
                (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
                fds[count++] = {client, POLLIN, 0};
            }
        }
        for (int i = 2; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            for (ssize_t b = 0; b < n; ++b) Report(out, 'b');
            if (n > 0) continue;
            Report(out, 'c');
            ::close(fds[i].fd);
            fds[i--] = fds[--count];
        }
    }
}

}  // namespace

ForeignListener::ForeignListener(uid_t uid, int port, std::string answer) {
    int control[2], report[2];
    if (::pipe2(control, O_CLOEXEC) != 0) return;
    if (::pipe2(report, O_CLOEXEC) != 0) {
        ::close(control[0]);
        ::close(control[1]);
        return;
    }
    child_ = ::fork();
    if (child_ == 0) {
        ::close(control[1]);
        ::close(report[0]);
        Serve(uid, port, answer, control[0], report[1]);
    }
    ::close(control[0]);
    ::close(report[1]);
    report_ = report[0];
    if (child_ < 0) {
        ::close(control[1]);
        return;
    }
    // The child's end of the control pipe closes with the child; ours tells it to end.
    control_ = control[1];
    std::uint16_t bound = 0;
    pollfd ready{report_, POLLIN, 0};
    if (::poll(&ready, 1, 20000) == 1 && ::read(report_, &bound, sizeof bound) == sizeof bound)
        port_ = bound;
}

ForeignListener::~ForeignListener() {
    if (control_ >= 0) ::close(control_);
    if (child_ > 0) {
        int status = 0;
        ::waitpid(child_, &status, 0);
    }
    if (report_ >= 0) ::close(report_);
}

std::string ForeignListener::Events(int closes, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        const bool wait = std::count(events_.begin(), events_.end(), 'c') < closes && left > 0;
        char buffer[256];
        pollfd ready{report_, POLLIN, 0};
        if (report_ < 0 || ::poll(&ready, 1, wait ? static_cast<int>(left) : 0) != 1) break;
        const ssize_t n = ::read(report_, buffer, sizeof buffer);
        if (n <= 0) break;
        events_.append(buffer, static_cast<std::size_t>(n));
    }
    std::string sorted = events_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

}  // namespace testsupport
