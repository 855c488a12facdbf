#include "platform/socket_owner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <future>

#include "testsupport/foreign_listener.h"
#include "testsupport/other_user.h"

using namespace platform;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

TEST(SocketTable, RowsOfBothTablesNameThePeerOfAConnectionWhileItIsOpen) {
    const std::string heading =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n";
    const std::string tcp = heading +
                            // the server's listener and its side of the connection
                            "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 "
                            "00000000  1000        0 11 1\n"
                            "   1: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 "
                            "00000000  1000        0 12 1\n"
                            // the peer's socket, and one a program has closed already
                            "   2: 0100007F:D431 0100007F:1F90 01 00000000:00000020 00:00000000 "
                            "00000000  1001        0 13 1\n"
                            "   3: 0100007F:D432 0100007F:1F90 06 00000000:00000000 00:00000000 "
                            "00000000     0        0 0 1\n"
                            "   4: garbage\n";
    const std::string tcp6 =
        heading +
        "   5: 0000000000000000FFFF00000100007F:D433 0000000000000000FFFF00000100007F:1F90 01 "
        "00000000:00000000 00:00000000 00000000  1002        0 14 1\n";
    auto rows = ParseSocketTable(tcp);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].receiveQueue, 0x20u);
    EXPECT_EQ(rows[2].remoteAddress, SocketTableAddress(kLoopback));
    const auto rows6 = ParseSocketTable(tcp6);
    rows.insert(rows.end(), rows6.begin(), rows6.end());

    const struct {
        std::uint16_t localPort, peerPort;
        std::vector<uid_t> owners;
    } cases[] = {
        {8080, 0xD431, {1001}},  // an IPv4 peer
        {8080, 0xD433, {1002}},  // an IPv6 socket talking IPv4
        {8080, 0xD432, {}},      // closed by its program: no owner to trust
        {8081, 0xD431, {}},      // another server's connection
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peerPort);
        EXPECT_EQ(TcpPeerOwners(rows, kLoopback, c.localPort, kLoopback, c.peerPort), c.owners);
    }
    EXPECT_TRUE(TcpPeerOwners(rows, kLoopback, 8080, 0x7F000002, 0xD431).empty());
}

TEST(SocketTable, TheServersEndOfAConnectionNamesItsOwnerOnceTheHandshakeIsDone) {
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n"
        // the listener, and the server's end of four connections to it
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001 0 11\n"
        "   1: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1001 0 12\n"
        "   2: 0100007F:1F90 0100007F:D432 01 00000000:00000000 00:00000000 00000000  1001 0 0\n"
        "   3: 0100007F:1F90 0100007F:D433 03 00000000:00000000 00:00000000 00000000  1001 0 0\n"
        "   4: 0100007F:1F90 0100007F:D434 06 00000000:00000000 00:00000000 00000000     0 0 0\n";
    const auto rows = ParseSocketTable(table);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].state, 10);
    const struct {
        std::uint16_t clientPort;
        std::vector<uid_t> owners;
    } cases[] = {
        {0xD431, {1001}},  // accepted
        {0xD432, {1001}},  // not accepted yet: the listener's owner
        {0xD433, {}},      // the handshake's last step has not come: a request, no owner
        {0xD434, {}},      // gone: nobody's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clientPort);
        EXPECT_EQ(TcpServerOwners(rows, kLoopback, c.clientPort, kLoopback, 8080), c.owners);
    }
    EXPECT_TRUE(TcpServerOwners(rows, kLoopback, 0xD431, kLoopback, 8081).empty());
}

TEST(SocketTable, LoopbackAddressesAreTold) {
    for (const char* address : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(IsLoopbackAddress(address)) << address;
    for (const char* address : {"10.0.0.1", "::", "::2", "::ffff:10.0.0.1", "localhost", ""})
        EXPECT_FALSE(IsLoopbackAddress(address)) << address;
}

// A listener on 127.0.0.1 at a port of its own.
class Listener {
public:
    Listener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int fd() const { return fd_; }
    int port() const { return port_; }
    // The next connection, or -1 when none comes in time.
    int Accept() const {
        pollfd ready{fd_, POLLIN, 0};
        return ::poll(&ready, 1, 20000) == 1 ? ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    }

private:
    int fd_;
    int port_ = 0;
};

using TableLookup = std::vector<uid_t> (*)(const std::vector<SocketTableRow>&, std::uint32_t,
                                           std::uint16_t, std::uint32_t, std::uint16_t);

// The far end's owner as the tables tell it (what a kernel without sock_diag leaves), for the
// connected socket `fd`: TcpPeerOwners for a server's accepted socket, TcpServerOwners for a
// client's. Each owner once: the kernel writes the tables a chunk per read, so a socket can be
// listed twice when other sockets come and go in between (the lookup takes one owner alike).
std::vector<uid_t> OwnersInTables(int fd, TableLookup lookup = TcpPeerOwners) {
    sockaddr_in local{}, far{};
    socklen_t size = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
    size = sizeof far;
    ::getpeername(fd, reinterpret_cast<sockaddr*>(&far), &size);
    auto rows = ParseSocketTable(ReadSocketTable("/proc/net/tcp"));
    const auto rows6 = ParseSocketTable(ReadSocketTable("/proc/net/tcp6"));
    rows.insert(rows.end(), rows6.begin(), rows6.end());
    std::vector<uid_t> owners = lookup(rows, ntohl(local.sin_addr.s_addr), ntohs(local.sin_port),
                                       ntohl(far.sin_addr.s_addr), ntohs(far.sin_port));
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    return owners;
}

TEST(SocketOwner, APeerOfThisUserIsOursAndAListenerHasNoPeer) {
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(listener.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int accepted = listener.Accept();
    ASSERT_GE(accepted, 0);

    std::string error;
    EXPECT_EQ(TcpPeerOwner(accepted, error), std::optional<uid_t>(::geteuid())) << error;
    EXPECT_TRUE(TcpPeerIsOwnUser(accepted));
    EXPECT_EQ(OwnersInTables(accepted), std::vector<uid_t>{::geteuid()});
    EXPECT_FALSE(TcpPeerOwner(listener.fd(), error));
    EXPECT_FALSE(error.empty());
    ::close(accepted);
    ::close(client);
}

int ConnectTo(int port) {
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return client;
    ::close(client);
    return -1;
}

TEST(ServerOwner, AServerOfThisUserIsOursBeforeAndAfterItAccepts) {
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    const int client = ConnectTo(listener.port());
    ASSERT_GE(client, 0);
    std::string error;
    EXPECT_EQ(TcpServerOwner(client, error), std::optional<uid_t>(::geteuid())) << error;
    EXPECT_EQ(OwnersInTables(client, TcpServerOwners), std::vector<uid_t>{::geteuid()});
    const int accepted = listener.Accept();
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(TcpServerOwner(client, error), std::optional<uid_t>(::geteuid())) << error;
    EXPECT_EQ(
        ConnectedServerOwner("127.0.0.1", static_cast<std::uint16_t>(listener.port()), 5000, error),
        std::optional<uid_t>(::geteuid()))
        << error;
    ::close(accepted);
    ::close(client);
}

TEST(ServerOwner, APortNobodyListensOnHasNoOwner) {
    int port = 0;
    {
        Listener gone;
        port = gone.port();
    }
    ASSERT_GT(port, 0);
    std::string error;
    EXPECT_EQ(ConnectedServerOwner("127.0.0.1", static_cast<std::uint16_t>(port), 5000, error),
              std::nullopt);
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    EXPECT_EQ(ConnectedServerOwner("localhost", static_cast<std::uint16_t>(port), 5000, error),
              std::nullopt);
    EXPECT_NE(error.find("numeric"), std::string::npos) << error;
}

TEST(ServerOwner, AListenerOfAnotherUserIsNamedAsTheirsAndGetsNoByte) {
    if (!testsupport::CanActAsOtherUsers()) GTEST_SKIP() << "needs root to act as another user";
    testsupport::ForeignListener foreign(testsupport::kOtherUserId, 0, "HTTP/1.1 200 OK\r\n\r\n");
    ASSERT_GT(foreign.Port(), 0);
    std::string error;
    EXPECT_EQ(
        ConnectedServerOwner("127.0.0.1", static_cast<std::uint16_t>(foreign.Port()), 5000, error),
        std::optional<uid_t>(testsupport::kOtherUserId))
        << error;
    // The listener saw a connection come and go, and not one byte of it.
    EXPECT_EQ(foreign.Events(1), "ac");

    const int client = ConnectTo(foreign.Port());
    ASSERT_GE(client, 0);
    EXPECT_EQ(TcpServerOwner(client, error), std::optional<uid_t>(testsupport::kOtherUserId))
        << error;
    EXPECT_EQ(OwnersInTables(client, TcpServerOwners),
              std::vector<uid_t>{testsupport::kOtherUserId});
    ::close(client);
}

TEST(SocketOwner, APeerOfAnotherUserIsNamedAsTheirs) {
    if (!testsupport::CanActAsOtherUsers()) GTEST_SKIP() << "needs root to act as another user";
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    auto exchange = std::async(std::launch::async, [&] {
        return testsupport::ExchangeAsUser(testsupport::kOtherUserId, listener.port(), "hello");
    });
    const int accepted = listener.Accept();
    ASSERT_GE(accepted, 0);
    std::string error;
    EXPECT_EQ(TcpPeerOwner(accepted, error), std::optional<uid_t>(testsupport::kOtherUserId))
        << error;
    EXPECT_FALSE(TcpPeerIsOwnUser(accepted));
    EXPECT_EQ(OwnersInTables(accepted), std::vector<uid_t>{testsupport::kOtherUserId});
    ::close(accepted);
    EXPECT_EQ(exchange.get(), std::optional<std::string>(""));
}

}  // namespace
