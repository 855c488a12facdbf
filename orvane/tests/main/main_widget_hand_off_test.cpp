// Files handed to the running player over UDP: played when the path exists and the sender is
// this user, otherwise not; a player that cannot have the port goes on without hand-offs.
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QListWidget>
#include <atomic>
#include <thread>

#include "engine_library.h"
#include "fake_engine/fake_engine_control.h"
#include "file_names.h"
#include "main_widget_fixture.h"
#include "named_objects.h"
#include "player_records.h"
#include "testsupport/hostile_files.h"
#include "udp_hand_off.h"
#include "widget_player_view.h"

namespace {

using namespace main_widget_testing;

TEST(UdpTableTest, OwnersOfTheSendingSocketAreReadFromBothTables) {
    const std::string udp =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode ref pointer drops\n"
        "  1: 0100007F:D431 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000 0 11 2 "
        "0 0\n"
        "  2: 00000000:1F90 00000000:0000 07 00000000:00000340 00:00000000 00000000    33 0 12 2 "
        "0 0\n"
        "  3: 0100007F:1F90 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000 0 13 2 "
        "0 0\n"
        "  4: garbage\n";
    const std::string udp6 =
        "  sl  local_address                         remote_address                        st "
        "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
        "  5: 0000000000000000FFFF00000100007F:2710 00000000000000000000000000000000:0000 07 "
        "00000000:00000000 00:00000000 00000000  1001 0 14 2 0 0\n";
    auto entries = platform::ParseSocketTable(udp);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].receiveQueue, 0x340u);
    const auto entries6 = platform::ParseSocketTable(udp6);
    entries.insert(entries.end(), entries6.begin(), entries6.end());
    const std::uint32_t loopback = 0x7F000001;
    EXPECT_EQ(SenderOwners(entries, loopback, 0xD431), std::vector<uid_t>{1000});
    // The wildcard socket of another user on the same port makes the sender uncertain.
    EXPECT_EQ(SenderOwners(entries, loopback, 0x1F90), (std::vector<uid_t>{33, 1000}));
    EXPECT_EQ(SenderOwners(entries, loopback, 10000), std::vector<uid_t>{1001});
    EXPECT_TRUE(SenderOwners(entries, 0x7F000002, 0xD431).empty());
}

class HandOffTest : public MainWidgetTest {
protected:
    bool Send(const std::string& path) { return SendHandOff(path); }
};

TEST_F(HandOffTest, ExistingPathOfThisUserPlaysAndAMissingOneDoesNot) {
    MakeControl();
    const std::string missing = temp.file("missing.mkv");
    ASSERT_TRUE(Send(missing));
    EXPECT_EQ(AppValue("videoPath").toString(), QString::fromStdString(missing));
    EXPECT_TRUE(main->LastVideoInfo().isEmpty());

    const std::string file = temp.file("片 1.mkv");
    testsupport::WriteFile(file, "x");
    ASSERT_TRUE(Send(file));
    ASSERT_TRUE(WaitFor([&] { return !main->LastVideoInfo().isEmpty(); }));
    EXPECT_EQ(main->LastVideoInfo().value("url"), QString::fromStdString(file));
    EXPECT_EQ(main->LastVideoInfo().value("type").toInt(), 6);
}

// A name is bytes: ones that are no UTF-8 (Latin-1 "café", GBK "视频"), a line end inside and at
// the end, blanks around it. Each plays through the hand-off with the engine opening those very
// bytes; the history keeps them, and a double click on its entry opens them again.
TEST_F(HandOffTest, ANameOfAnyBytesIsOpenedAsItsBytesAndPlaysAgainFromTheHistory) {
    SetEngineFolder(QStringLiteral(ORVANE_FAKE_ENGINE_DIR));
    MakeControl();
    SetEngineFolder(QString());
    auto* view = main->findChild<WidgetPlayerView*>();
    com::Ptr<IFakeEngineControl> engine;
    view->Engine().get()->QueryInterface(IFakeEngineControl::kIid, engine.PutVoid());
    ASSERT_TRUE(engine);
    const auto opened = [&](const std::string& name) {
        const auto calls = engine->Calls();
        return std::find(calls.begin(), calls.end(), "Open " + name) != calls.end();
    };

    const std::string names[] = {"caf\xe9 \xca\xd3\xc6\xb5.mkv", "two\nlines.mkv\n", " blank.mkv "};
    for (const std::string& name : names) {
        const std::string file = temp.file(name);
        testsupport::WriteFile(file, "x");
        engine->ClearCalls();
        ASSERT_TRUE(Send(file));
        ASSERT_TRUE(WaitFor([&] { return opened(file); })) << file;
        EXPECT_EQ(FileNameToBytes(main->LastVideoInfo().value("url").toString()).toStdString(),
                  file);
    }

    auto* records = qobject_cast<PlayerRecords*>(FindNamedObject("PlayerRecords"));
    auto* list = records->findChild<QListWidget*>("listWidget");
    ASSERT_TRUE(WaitFor([&] { return list->count() == 3; }));
    for (int row = 0; row < list->count(); ++row) {
        const QString url =
            static_cast<RecordItem*>(list->item(row))->Record().toMap()["url"].toString();
        const std::string file = FileNameToBytes(url).toStdString();
        engine->ClearCalls();
        emit list->itemDoubleClicked(list->item(row));
        EXPECT_TRUE(WaitFor([&] { return opened(file); })) << file;
    }
}

TEST_F(HandOffTest, ADeviceAFifoOrALinkToADeviceIsRefusedWithItsReasonAndNeverOpened) {
    static QStringList refusals;
    refusals.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains("refused")) refusals << text;
        });
    MakeControl();
    const auto hostile = testsupport::MakeHostileFiles(temp.path());
    for (const auto& file : hostile) {
        SCOPED_TRACE(file.what);
        QElapsedTimer sent;
        sent.start();
        ASSERT_TRUE(Send(file.path));
        // Taken and answered by the window's thread, which a FIFO's open would have stopped.
        ASSERT_TRUE(WaitFor([&] { return refusals.size() == 1; }));
        std::printf("refused after %lld ms\n", static_cast<long long>(sent.elapsed()));
        EXPECT_TRUE(refusals.first().contains("not a regular file"))
            << refusals.first().toStdString();
        EXPECT_TRUE(main->LastVideoInfo().isEmpty());
        refusals.clear();
    }
    qInstallMessageHandler(previous);
}

TEST_F(HandOffTest, DatagramFromAnotherUsersSocketIsIgnored) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to send as another user";
    MakeControl();
    const std::string file = temp.file("other.mkv");
    testsupport::WriteFile(file, "x");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        const bool sent = setgid(65534) == 0 && setuid(65534) == 0 &&
                          HandOffToRunningPlayer(file, error, handOffPort);
        _exit(sent ? 0 : 1);
    }
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }));
    // Taken by the player (the sender saw its queue emptied), and dropped.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(main->LastVideoInfo().isEmpty());
    EXPECT_FALSE(HasAppValue("videoPath") && AppValue("videoPath").toString() == file.c_str());
}

TEST_F(HandOffTest, PlayerWithoutThePortGoesOnAndSaysSoOnce) {
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, handOffPort));
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains("not bound")) messages << text;
        });
    MakeControl();
    qInstallMessageHandler(previous);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_NE(Child<QWidget>("stackedWidget"), nullptr);
}

}  // namespace
