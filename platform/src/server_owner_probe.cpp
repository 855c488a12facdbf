#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/socket_owner.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Socket {
    explicit Socket(int family)
        : fd(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd;
};

// Waits until the non-blocking connect of `fd` is done, at most until `deadline`.
bool FinishConnect(int fd, Clock::time_point deadline, std::string& error) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{fd, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, left > 0 ? static_cast<int>(left) : 0);
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) {
            error = "no connection in time";
            return false;
        }
        int code = 0;
        socklen_t size = sizeof code;
        if (polled < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0) code = errno;
        if (code == 0) return true;
        error = std::string("cannot connect: ") + std::strerror(code);
        return false;
    }
}

}  // namespace

std::optional<uid_t> ConnectedServerOwner(const std::string& address, std::uint16_t port,
                                          int timeoutMs, std::string& error) {
    sockaddr_storage storage{};
    socklen_t size = 0;
    auto& in = reinterpret_cast<sockaddr_in&>(storage);
    auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
    if (::inet_pton(AF_INET, address.c_str(), &in.sin_addr) == 1) {
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        size = sizeof in;
    } else if (::inet_pton(AF_INET6, address.c_str(), &in6.sin6_addr) == 1) {
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        size = sizeof in6;
    } else {
        error = "not a numeric address: " + address;
        return std::nullopt;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const Socket socket(storage.ss_family);
    if (socket.fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (::connect(socket.fd, reinterpret_cast<sockaddr*>(&storage), size) != 0 &&
        (errno != EINPROGRESS || !FinishConnect(socket.fd, deadline, error))) {
        if (error.empty()) error = std::string("cannot connect: ") + std::strerror(errno);
        return std::nullopt;
    }
    return TcpServerOwner(socket.fd, error);
}

}  // namespace platform
