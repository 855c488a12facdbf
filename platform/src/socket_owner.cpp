#include "platform/socket_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace platform {
namespace {

// The kernel answers a lookup of one socket at once; this only bounds a kernel that does not.
constexpr int kDiagAnswerMs = 1000;

bool ParseHex(const std::string& text, unsigned long& value) {
    if (text.empty() || text.size() > 8) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text.c_str(), &end, 16);
    return errno == 0 && end && *end == '\0';
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "ADDRESS:PORT" as the tables write it.
bool ParseEndpoint(const std::string& text, std::string& address, std::uint16_t& port) {
    const auto colon = text.find(':');
    unsigned long value = 0;
    if (colon == std::string::npos || !ParseHex(text.substr(colon + 1), value) || value > 0xFFFF)
        return false;
    address = Upper(text.substr(0, colon));
    port = static_cast<std::uint16_t>(value);
    return address.size() == 8 || address.size() == 32;
}

// A socket address of either family as 16 bytes, IPv4 in its IPv6-mapped form, and its port.
struct Endpoint {
    std::array<unsigned char, 16> address{};
    std::uint16_t port = 0;  // host byte order
    bool ipv4 = false;
};

bool ToEndpoint(const sockaddr_storage& storage, Endpoint& endpoint) {
    if (storage.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(storage);
        endpoint.address[10] = endpoint.address[11] = 0xFF;
        std::memcpy(endpoint.address.data() + 12, &in.sin_addr, 4);
        endpoint.port = ntohs(in.sin_port);
        endpoint.ipv4 = true;
        return true;
    }
    if (storage.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(storage);
        std::memcpy(endpoint.address.data(), &in6.sin6_addr, 16);
        endpoint.port = ntohs(in6.sin6_port);
        return true;
    }
    return false;
}

// The address words of a diag message in the same 16-byte form.
std::array<unsigned char, 16> DiagAddress(std::uint8_t family, const __be32 words[4]) {
    std::array<unsigned char, 16> address{};
    if (family == AF_INET) {
        address[10] = address[11] = 0xFF;
        std::memcpy(address.data() + 12, &words[0], 4);
    } else {
        std::memcpy(address.data(), words, 16);
    }
    return address;
}

void PutDiagAddress(const Endpoint& endpoint, __be32 words[4]) {
    if (endpoint.ipv4)
        std::memcpy(&words[0], endpoint.address.data() + 12, 4);
    else
        std::memcpy(words, endpoint.address.data(), 16);
}

// A file descriptor closed with the object.
struct Descriptor {
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

enum class DiagResult { Found, Missing, Unavailable, Pending };

// Which end of the connection the socket looked up is: the client's, looked up by the server
// that accepted it, or the server's, looked up by the client that connected.
enum class FarEnd { Client, Server };

// TCP states (linux/tcp_states.h) where the socket's owner means something else or nothing.
constexpr std::uint8_t kSynReceived = 3, kTimeWait = 6, kListening = 10;

enum class Match { No, Owned, Pending };

// Whether a socket at `farAddress` talking to `localAddress` is the far end of the connection
// local <-> far, and whether its owner can be trusted. A client's socket counts only while a
// program holds it open (one that has closed it keeps no owner worth trusting). A server's
// socket names its owner from the moment the handshake is done, before the server has
// accepted it (it carries the listener's owner until then); until the handshake's last step
// has reached it, the kernel holds only a request, whose owner it does not tell.
Match MatchFarSocket(std::uint8_t state, bool heldOpen, FarEnd end) {
    if (state == kListening) return Match::No;
    if (end == FarEnd::Client) return heldOpen ? Match::Owned : Match::No;
    if (state == kSynReceived) return Match::Pending;
    return state == kTimeWait ? Match::No : Match::Owned;
}

Match MatchDiag(const inet_diag_msg& message, const Endpoint& local, const Endpoint& far,
                FarEnd end) {
    if (ntohs(message.id.idiag_sport) != far.port || ntohs(message.id.idiag_dport) != local.port ||
        DiagAddress(message.idiag_family, message.id.idiag_src) != far.address ||
        DiagAddress(message.idiag_family, message.id.idiag_dst) != local.address)
        return Match::No;
    return MatchFarSocket(message.idiag_state, message.idiag_inode != 0, end);
}

// Reads the kernel's answer to one lookup.
DiagResult ReadDiagAnswer(int fd, const Endpoint& local, const Endpoint& far, FarEnd end,
                          uid_t& owner, std::string& error) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, kDiagAnswerMs) != 1) {
        error = "sock_diag gave no answer";
        return DiagResult::Unavailable;
    }
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
        error = std::string("sock_diag: ") + std::strerror(got < 0 ? errno : EIO);
        return DiagResult::Unavailable;
    }
    bool pending = false;
    int left = static_cast<int>(got);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
        if (header->nlmsg_type == NLMSG_ERROR) {
            const int code = -static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
            error = std::string("sock_diag: ") + std::strerror(code);
            return code == ENOENT ? DiagResult::Missing : DiagResult::Unavailable;
        }
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            continue;
        const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        const Match match = MatchDiag(*message, local, far, end);
        if (match == Match::Pending) pending = true;
        if (match != Match::Owned) continue;
        owner = message->idiag_uid;
        return DiagResult::Found;
    }
    if (pending) {
        error = "the server's end of the connection is not made yet";
        return DiagResult::Pending;
    }
    error = end == FarEnd::Client ? "sock_diag named no open socket at the peer's address"
                                  : "sock_diag named no socket at the server's end";
    return DiagResult::Missing;
}

// Asks the kernel for the one socket at the far end: a cost that does not grow with the
// machine's other connections.
DiagResult OwnerByDiag(const Endpoint& local, const Endpoint& far, FarEnd end, uid_t& owner,
                       std::string& error) {
    const Descriptor netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (netlink.fd < 0) {
        error = std::string("sock_diag: ") + std::strerror(errno);
        return DiagResult::Unavailable;
    }
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = far.ipv4 ? AF_INET : AF_INET6;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = htons(far.port);
    message.request.id.idiag_dport = htons(local.port);
    PutDiagAddress(far, message.request.id.idiag_src);
    PutDiagAddress(local, message.request.id.idiag_dst);
    message.request.id.idiag_cookie[0] = message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink.fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof message)) {
        error = std::string("sock_diag: ") + std::strerror(errno);
        return DiagResult::Unavailable;
    }
    return ReadDiagAnswer(netlink.fd, local, far, end, owner, error);
}

std::uint32_t Ipv4Of(const Endpoint& endpoint) {
    std::uint32_t address = 0;
    std::memcpy(&address, endpoint.address.data() + 12, 4);
    return ntohl(address);
}

bool IsTableAddress(const std::string& address, std::uint32_t ipv4) {
    return address == SocketTableAddress(ipv4) || address == SocketTableMappedAddress(ipv4);
}

// The owners of the rows that are the far end of the connection local <-> far.
std::vector<uid_t> FarOwners(const std::vector<SocketTableRow>& rows, std::uint32_t local,
                             std::uint16_t localPort, std::uint32_t far, std::uint16_t farPort,
                             FarEnd end, bool* pending = nullptr) {
    std::vector<uid_t> owners;
    for (const SocketTableRow& row : rows) {
        if (row.localPort != farPort || row.remotePort != localPort ||
            !IsTableAddress(row.localAddress, far) || !IsTableAddress(row.remoteAddress, local))
            continue;
        const Match match = MatchFarSocket(row.state, row.inode != 0, end);
        if (match == Match::Owned) owners.push_back(row.uid);
        if (match == Match::Pending && pending) *pending = true;
    }
    return owners;
}

// The same answer from the tables, for a kernel without sock_diag: a scan of every TCP socket.
DiagResult OwnerFromTables(const Endpoint& local, const Endpoint& far, FarEnd end, uid_t& owner,
                           std::string& error) {
    if (!local.ipv4 || !far.ipv4) {
        error += "; the tables are read for IPv4 connections only";
        return DiagResult::Unavailable;
    }
    auto rows = ParseSocketTable(ReadSocketTable("/proc/net/tcp"));
    const auto rows6 = ParseSocketTable(ReadSocketTable("/proc/net/tcp6"));
    rows.insert(rows.end(), rows6.begin(), rows6.end());
    bool pending = false;
    const auto owners =
        FarOwners(rows, Ipv4Of(local), local.port, Ipv4Of(far), far.port, end, &pending);
    if (owners.empty()) {
        error += "; no socket of an owner at the far end in /proc/net/tcp";
        return pending ? DiagResult::Pending : DiagResult::Missing;
    }
    if (std::any_of(owners.begin(), owners.end(), [&](uid_t uid) { return uid != owners[0]; })) {
        error += "; the far end is listed with several owners";
        return DiagResult::Missing;
    }
    owner = owners[0];
    return DiagResult::Found;
}

DiagResult LookUpOwner(const Endpoint& local, const Endpoint& far, FarEnd end, uid_t& owner,
                       std::string& error) {
    const DiagResult result = OwnerByDiag(local, far, end, owner, error);
    return result == DiagResult::Unavailable ? OwnerFromTables(local, far, end, owner, error)
                                             : result;
}

// The owner of the far end's socket. A server's end that the kernel has not made yet (the
// handshake's last step is on its way, which on loopback takes a moment at most) is looked
// up again until it is there.
std::optional<uid_t> OwnerOfFarEnd(const Endpoint& local, const Endpoint& far, FarEnd end,
                                   std::string& error) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kDiagAnswerMs);
    for (;;) {
        uid_t owner = 0;
        error.clear();
        switch (LookUpOwner(local, far, end, owner, error)) {
            case DiagResult::Found:
                return owner;
            case DiagResult::Pending:
                if (std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                return std::nullopt;
            default:
                return std::nullopt;
        }
    }
}

// Both ends of the connected socket `fd`.
bool EndsOf(int fd, Endpoint& local, Endpoint& far, std::string& error) {
    sockaddr_storage localAddress{}, farAddress{};
    socklen_t localSize = sizeof localAddress, farSize = sizeof farAddress;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&localAddress), &localSize) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&farAddress), &farSize) != 0) {
        error = std::string("not a connected socket: ") + std::strerror(errno);
        return false;
    }
    if (!ToEndpoint(localAddress, local) || !ToEndpoint(farAddress, far)) {
        error = "not an IP connection";
        return false;
    }
    return true;
}

// A numeric IPv4 or IPv6 address and a port as an endpoint.
bool NumericEndpoint(const std::string& address, std::uint16_t port, Endpoint& endpoint) {
    sockaddr_storage storage{};
    auto& in = reinterpret_cast<sockaddr_in&>(storage);
    auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
    if (::inet_pton(AF_INET, address.c_str(), &in.sin_addr) == 1) {
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
    } else if (::inet_pton(AF_INET6, address.c_str(), &in6.sin6_addr) == 1) {
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
    } else {
        return false;
    }
    return ToEndpoint(storage, endpoint);
}

}  // namespace

std::vector<SocketTableRow> ParseSocketTable(const std::string& text) {
    std::vector<SocketTableRow> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, timeout;
        unsigned long uid = 0, inode = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode))
            continue;
        SocketTableRow row;
        const auto queueColon = queues.find(':');
        unsigned long receiveQueue = 0;
        if (!ParseEndpoint(local, row.localAddress, row.localPort) ||
            !ParseEndpoint(remote, row.remoteAddress, row.remotePort) ||
            queueColon == std::string::npos ||
            !ParseHex(queues.substr(queueColon + 1), receiveQueue))
            continue;
        unsigned long stateValue = 0;
        if (!ParseHex(state, stateValue) || stateValue > 0xFF) continue;
        row.state = static_cast<std::uint8_t>(stateValue);
        row.receiveQueue = static_cast<std::uint32_t>(receiveQueue);
        row.uid = static_cast<uid_t>(uid);
        row.inode = inode;
        rows.push_back(row);
    }
    return rows;
}

std::string ReadSocketTable(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string SocketTableAddress(std::uint32_t hostOrder) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", htonl(hostOrder));
    return text;
}

std::string SocketTableMappedAddress(std::uint32_t hostOrder) {
    return "0000000000000000" + SocketTableAddress(0x0000FFFF) + SocketTableAddress(hostOrder);
}

std::vector<uid_t> TcpPeerOwners(const std::vector<SocketTableRow>& rows, std::uint32_t local,
                                 std::uint16_t localPort, std::uint32_t peer,
                                 std::uint16_t peerPort) {
    return FarOwners(rows, local, localPort, peer, peerPort, FarEnd::Client);
}

std::vector<uid_t> TcpServerOwners(const std::vector<SocketTableRow>& rows, std::uint32_t local,
                                   std::uint16_t localPort, std::uint32_t server,
                                   std::uint16_t serverPort) {
    return FarOwners(rows, local, localPort, server, serverPort, FarEnd::Server);
}

std::optional<uid_t> TcpPeerOwner(int fd, std::string& error) {
    Endpoint local, peer;
    if (!EndsOf(fd, local, peer, error)) return std::nullopt;
    return OwnerOfFarEnd(local, peer, FarEnd::Client, error);
}

bool TcpPeerIsOwnUser(int fd) {
    std::string error;
    const std::optional<uid_t> owner = TcpPeerOwner(fd, error);
    return owner && *owner == ::geteuid();
}

std::optional<uid_t> TcpServerOwner(int fd, std::string& error) {
    Endpoint local, server;
    if (!EndsOf(fd, local, server, error)) return std::nullopt;
    return OwnerOfFarEnd(local, server, FarEnd::Server, error);
}

std::optional<uid_t> TcpServerOwner(const std::string& localAddress, std::uint16_t localPort,
                                    const std::string& serverAddress, std::uint16_t serverPort,
                                    std::string& error) {
    Endpoint local, server;
    if (!NumericEndpoint(localAddress, localPort, local) ||
        !NumericEndpoint(serverAddress, serverPort, server)) {
        error = "not a numeric address: " + localAddress + " or " + serverAddress;
        return std::nullopt;
    }
    return OwnerOfFarEnd(local, server, FarEnd::Server, error);
}

bool IsLoopbackAddress(const std::string& address) {
    Endpoint endpoint;
    if (!NumericEndpoint(address, 0, endpoint)) return false;
    static const std::array<unsigned char, 16> kIpv6Loopback = {0, 0, 0, 0, 0, 0, 0, 0,
                                                                0, 0, 0, 0, 0, 0, 0, 1};
    const bool mapped = std::all_of(endpoint.address.begin(), endpoint.address.begin() + 10,
                                    [](unsigned char byte) { return byte == 0; }) &&
                        endpoint.address[10] == 0xFF && endpoint.address[11] == 0xFF;
    return endpoint.address == kIpv6Loopback || (mapped && endpoint.address[12] == 127);
}

}  // namespace platform
