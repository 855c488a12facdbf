// orvane_port_holder: another user of the machine for the tests, started under that user's
// identity. It listens on every loopback port from <first> to <last> and answers every request
// on them with the video <video> of its own; with --system-ports it also takes every port the
// system would hand out to a listener (connections to a listener of its own keep them, which
// other programs' connections may still share). It prints "ready" once it holds them all and
// "request <port> <first line>" for each request, and lets everything go when its input ends.
//
//   orvane_port_holder <first> <last> <video> [--system-ports]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRequestReadMs = 2000;

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int Listen(int port, int backlog) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd, backlog) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

int PortOf(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0
               ? ntohs(address.sin_port)
               : 0;
}

// Connects to a listener of its own until the system has no port left for a connection to
// it: then no port is left for a new listener either.
int TakeSystemPorts(std::vector<int>& held) {
    const int sink = Listen(0, 4096);
    if (sink < 0) return -1;
    held.push_back(sink);
    const sockaddr_in address = Loopback(PortOf(sink));
    int taken = 0;
    for (;;) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EADDRNOTAVAIL) return taken;
            std::fprintf(stderr, "orvane_port_holder: connect: %s\n", std::strerror(error));
            return -1;
        }
        held.push_back(fd);
        const int accepted = ::accept4(sink, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) held.push_back(accepted);
        ++taken;
    }
}

// Reads a request's head (bounded) and answers with the video.
void Answer(int client, int port, const std::string& video) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd ready{client, POLLIN, 0};
        if (::poll(&ready, 1, kRequestReadMs) != 1) break;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    if (!head.empty()) {
        std::printf("request %d %s\n", port, head.substr(0, head.find("\r\n")).c_str());
        std::fflush(stdout);
    }
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " +
                               std::to_string(video.size()) + "\r\nConnection: close\r\n\r\n";
    (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
    (void)::send(client, video.data(), video.size(), MSG_NOSIGNAL);
    ::close(client);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: orvane_port_holder <first> <last> <video> [--system-ports]\n");
        return 2;
    }
    const int first = std::atoi(argv[1]), last = std::atoi(argv[2]);
    std::ifstream in(argv[3], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string video = bytes.str();
    if (video.empty()) {
        std::fprintf(stderr, "orvane_port_holder: no video in %s\n", argv[3]);
        return 2;
    }
    std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}};
    for (int port = first; port <= last; ++port) {
        const int fd = Listen(port, 16);
        if (fd < 0) {
            std::fprintf(stderr, "orvane_port_holder: cannot hold %d: %s\n", port,
                         std::strerror(errno));
            return 3;
        }
        watched.push_back({fd, POLLIN, 0});
    }
    std::vector<int> held;
    const int systemPorts =
        argc > 4 && std::strcmp(argv[4], "--system-ports") == 0 ? TakeSystemPorts(held) : 0;
    if (systemPorts < 0) return 3;
    std::printf("ready: %d ports held, %d of the system's\n", last - first + 1, systemPorts);
    std::fflush(stdout);
    for (;;) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return 4;
        }
        if (watched[0].revents != 0) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0) return 0;
        }
        for (std::size_t i = 1; i < watched.size(); ++i) {
            if (!(watched[i].revents & POLLIN)) continue;
            const int client = ::accept4(watched[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) Answer(client, PortOf(watched[i].fd), video);
        }
    }
}
