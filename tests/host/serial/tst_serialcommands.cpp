// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "eventchannel.h"
#include "hostcommands.h"
#include "pseudoterminal.h"
#include "hosterror.h"
#include "localization.h"
#include "serialcommands.h"
#include "serialdevice.h"
#include "serialstate.h"

#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QtTest>
#include <cerrno>
#include <memory>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// Exact error text serial_write returns for an id that names no open port: one never opened, one
// closed by command, and one ended by loss or by a dropped channel.
const QString kPortClosed = QStringLiteral("Порт закрито");
// Upper bound, in milliseconds, for every wait on messages the port delivers asynchronously,
// including flushChannel's marker.
constexpr int kArrivalMs = 10000;

// An event channel that keeps every message it is handed.
class Recorder
{
public:
    // The callback appends each message's map to messages, which is already constructed because it
    // is declared before m_channel.
    Recorder()
        : m_channel(std::make_unique<EventChannel>([this](const QVariant &m) { messages.append(m.toMap()); }))
    {
    }

    QString id() const { return m_id; }
    // Destroys the channel while keeping what was recorded. droppedChannelEndsThePort uses this to
    // check that a port ends once its listener is gone.
    void drop() { m_channel.reset(); }

    // Joins the payloads of "data" events in arrival order and skips every other event, so data
    // "ab", data "c", closed gives "abc".
    QByteArray data() const
    {
        QByteArray bytes;
        for (const QVariantMap &m : messages) {
            if (m.value("event") == "data")
                bytes += m.value("data").toByteArray();
        }
        return bytes;
    }

    // Tests use this to check that a port ends with exactly one closed message, never zero and
    // never two.
    qsizetype closedCount() const
    {
        return std::count_if(messages.cbegin(), messages.cend(),
                             [](const QVariantMap &m) { return m.value("event") == "closed"; });
    }

    // Declared before m_channel, so it is built before the channel can call back and destroyed
    // after the channel is.
    QList<QVariantMap> messages;

private:
    std::unique_ptr<EventChannel> m_channel;
    // Reads m_channel, which is valid only because m_channel is declared above and so is
    // constructed first. The id is copied here, so id() still works after drop().
    QString m_id = m_channel->id();
};

// Each test's own command host: a SerialState with the serial commands installed into
// HostCommands.
class Host
{
public:
    Host() { installSerialCommands(commands, state); }

    // Blocks in awaitTask until the command finishes. A HostError from a failed command propagates
    // to the caller.
    QVariant call(const QString &name, const QVariantMap &args)
    {
        return awaitTask(commands.invoke(name, args));
    }

    // The command's error text, or a null string when it succeeded.
    QString error(const QString &name, const QVariantMap &args)
    {
        try {
            call(name, args);
        } catch (const HostError &e) {
            return e.message();
        }
        // A null string, not merely an empty one, marks success; tests check isNull.
        return {};
    }

    // Always opens at 115200 baud with the recorder's channel as onEvent. A failed open throws
    // HostError out of call.
    quint32 open(const QString &path, const Recorder &recorder)
    {
        return call("serial_open", {{"path", path}, {"baudRate", 115200}, {"onEvent", recorder.id()}}).toUInt();
    }

    QString write(quint32 id, const QVariant &data) { return error("serial_write", {{"id", id}, {"data", data}}); }
    // Tests expect a null QVariant here, even for ids that are unknown or already closed.
    QVariant close(quint32 id) { return call("serial_close", {{"id", id}}); }

    // Declared before commands, so on destruction commands goes first and the state after it.
    SerialState state;
    HostCommands commands;
};

// Gives a stray message of an ended port its chance to show: a marker sent through a
// fresh port on the same channel is delivered after everything posted before it.
bool flushChannel(Host &host, Recorder &recorder)
{
    PseudoTerminal marker;
    const quint32 id = host.open(marker.path(), recorder);
    const QByteArray token = QByteArrayLiteral("--marker--");
    marker.write(token);
    // Matches on the end of the data because the marker is the last thing sent, so once it arrives
    // every earlier message is already recorded.
    const bool arrived = QTest::qWaitFor([&] { return recorder.data().endsWith(token); }, kArrivalMs);
    // Closed by command, which posts no closed message, so callers can compare closedCount
    // afterwards.
    host.close(id);
    return arrived;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Seeded with the size, so a given size yields the same bytes on every run. bounded(256) draws
    // from 0 to 255.
    QRandomGenerator generator(size);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

} // namespace

class SerialCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void idsStartAtOneAndAreNotReused();
    void openFailureNamesPathAndAddsNothing_data();
    void openFailureNamesPathAndAddsNothing();
    void permissionDeniedSaysHowToGetAccess();
    void receivedBytesArriveCompleteAndInOrder();
    void writeReachesTheDevice_data();
    void writeReachesTheDevice();
    void writeWithoutProgressTimesOut();
    void byteOutOfRangeIsRefusedBeforeWriting();
    void unknownIdIsClosedAndCloseIsQuiet();
    void lossGivesOneClosedMessage();
    void writeNoticingTheLossGivesOneClosedMessage();
    void closeByCommandPostsNothingMore();
    void droppedChannelEndsThePort();
    void stateDestructionEndsOpenAndLostPorts();
};

// Closing id 1 does not free it for reuse, and reopening the first path gets a fresh id (3) rather
// than its old one.
void SerialCommandsTest::idsStartAtOneAndAreNotReused()
{
    Host host;
    Recorder recorder;
    PseudoTerminal first, second;
    QCOMPARE(host.open(first.path(), recorder), 1u);
    QVERIFY(host.close(1).isNull());
    QCOMPARE(host.open(second.path(), recorder), 2u);
    QCOMPARE(host.open(first.path(), recorder), 3u);
}

void SerialCommandsTest::openFailureNamesPathAndAddsNothing_data()
{
    QTest::addColumn<QString>("path"); // "{pty}" and "{file}" stand for paths made by the test
    QTest::addColumn<quint32>("baudRate");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << "/dev/velmora-missing-port" << 115200u << "No such file or directory (os error 2)";
    QTest::newRow("not a terminal") << "{file}" << 115200u << "Inappropriate ioctl for device (os error 25)";
    // The path is a real terminal, so only the rate of 12345 makes the open fail.
    QTest::newRow("unsupported rate") << "{pty}" << 12345u << "Invalid argument (os error 22)";
}

void SerialCommandsTest::openFailureNamesPathAndAddsNothing()
{
    QFETCH(QString, path);
    QFETCH(quint32, baudRate);
    QFETCH(QString, reason);

    PseudoTerminal pty;
    QTemporaryFile file;
    QVERIFY(file.open());
    // Rows without a placeholder keep their literal path.
    path.replace("{pty}", pty.path()).replace("{file}", file.fileName());

    Host host;
    Recorder recorder;
    const QString text =
        host.error("serial_open", {{"path", path}, {"baudRate", baudRate}, {"onEvent", recorder.id()}});
    // The error text is the path, then ": ", then the OS reason.
    QCOMPARE(text, path + ": " + reason);

    // A failed open registers no port: id 1 is unknown, and the next successful open still gets id
    // 1.
    QCOMPARE(host.write(1, QByteArray("x")), kPortClosed);
    QCOMPARE(host.open(pty.path(), recorder), 1u);
}

void SerialCommandsTest::permissionDeniedSaysHowToGetAccess()
{
    // Root opens any device, so the text is checked directly.
    setLocale(QStringLiteral("en"));
    // openErrorText is called with EACCES directly, so no device has to refuse access.
    QCOMPARE(SerialDevice::openErrorText("/dev/ttyACM0", EACCES),
             QStringLiteral("/dev/ttyACM0: Permission denied (os error 13); the velmora package's udev rule gives the "
                            "logged-in user access to a VG gauge's port (unplug the gauge and plug it in again after "
                            "installing); for another port or a program not installed from the package, join the "
                            "dialout group (sudo usermod -aG dialout $USER) and log in again"));
}

void SerialCommandsTest::receivedBytesArriveCompleteAndInOrder()
{
    Host host;
    Recorder recorder;
    PseudoTerminal pty;
    host.open(pty.path(), recorder);

    // 100 KiB, which is large enough that the reader must deliver it in many messages.
    const QByteArray sent = randomBytes(100 * 1024);
    pty.write(sent);

    // Waits for the total size first, then compares the contents once, instead of polling a
    // comparison of 100 KiB.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.data().size(), sent.size(), kArrivalMs);
    QVERIFY(recorder.data() == sent);
    // Each message carries at most 4096 bytes, so 102400 bytes need at least 102400 / 4096 = 25
    // messages.
    QVERIFY(recorder.messages.size() >= sent.size() / 4096);
    for (const QVariantMap &m : std::as_const(recorder.messages)) {
        // keys() is sorted, so this checks for exactly the two keys. It also shows that no closed
        // message appears while the port is open.
        QCOMPARE(m.keys(), QStringList({"data", "event"}));
        QCOMPARE(m.value("event").toString(), QStringLiteral("data"));
        QCOMPARE(m.value("data").typeId(), QMetaType::QByteArray);
        const qsizetype size = m.value("data").toByteArray().size();
        QVERIFY2(size >= 1 && size <= 4096, qPrintable(QString::number(size)));
    }
}

void SerialCommandsTest::writeReachesTheDevice_data()
{
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QByteArray>("expected");

    // Integers are sent as single bytes, and 255 becomes 0xff. The expected length of 6 is given
    // explicitly because the first byte is NUL.
    QTest::newRow("list of byte values")
        << QVariant(QVariantList{0, 13, 10, 255, 111, 107}) << QByteArray("\x00\r\n\xffok", 6);
    // Several times the terminal's buffer: partial writes must continue.
    const QByteArray large = randomBytes(256 * 1024);
    QTest::newRow("larger than the terminal buffer") << QVariant(large) << large;
}

void SerialCommandsTest::writeReachesTheDevice()
{
    QFETCH(QVariant, data);
    QFETCH(QByteArray, expected);

    Host host;
    Recorder recorder;
    PseudoTerminal pty;
    const quint32 id = host.open(pty.path(), recorder);

    QByteArray received;
    // The device side reads on its own thread while the write runs; otherwise a write larger than
    // the terminal buffer would block. join() comes before the checks so received is complete.
    std::thread device([&] { received = pty.read(expected.size()); });
    const QString error = host.write(id, data);
    device.join();

    QVERIFY2(error.isNull(), qPrintable(error));
    QVERIFY(received == expected);
}

void SerialCommandsTest::writeWithoutProgressTimesOut()
{
    Host host;
    Recorder recorder;
    PseudoTerminal pty; // the master never reads, so the terminal's buffer fills up
    const quint32 id = host.open(pty.path(), recorder);

    // A 1 MiB write to a master that never reads must fail with the timeout text rather than hang.
    QCOMPARE(host.write(id, QByteArray(1024 * 1024, 'x')), QString::fromLatin1(SerialDevice::kTimedOut));

    // The port stays usable once the other end reads again.
    QByteArray received;
    // readUntil drains what the timed-out write left in the buffer as well as the new bytes. The
    // "xxok" ending shows the earlier bytes come before "ok".
    std::thread device([&] { received = pty.readUntil("ok"); });
    const QString error = host.write(id, QByteArray("ok"));
    device.join();
    QVERIFY2(error.isNull(), qPrintable(error));
    QVERIFY(received.endsWith("xxok"));
}

void SerialCommandsTest::byteOutOfRangeIsRefusedBeforeWriting()
{
    Host host;
    Recorder recorder;
    PseudoTerminal pty;
    const quint32 id = host.open(pty.path(), recorder);

    // The value 256 does not fit a byte. The error names the `data` argument and the value.
    const QString error = host.write(id, QVariantList{65, 256});
    QVERIFY2(error.contains("`data`") && error.contains("256"), qPrintable(error));

    QVERIFY(host.write(id, QVariantList{66}).isNull());
    // Only "B" arrives: the 65 from the refused list was never written, and no further input
    // waits.
    QCOMPARE(pty.read(1), QByteArray("B"));
    QVERIFY(!pty.hasInput());
}

void SerialCommandsTest::unknownIdIsClosedAndCloseIsQuiet()
{
    Host host;
    Recorder recorder;
    PseudoTerminal pty;
    const quint32 id = host.open(pty.path(), recorder);

    // id + 1 was never opened.
    QCOMPARE(host.write(id + 1, QByteArray("x")), kPortClosed);
    QVERIFY(host.close(id + 1).isNull());
    QVERIFY(host.close(id).isNull());
    // Closing twice stays quiet, and afterwards writes report the port closed.
    QVERIFY(host.close(id).isNull());
    QCOMPARE(host.write(id, QByteArray("x")), kPortClosed);
}

void SerialCommandsTest::lossGivesOneClosedMessage()
{
    Host host;
    Recorder recorder;
    PseudoTerminal pty;
    const quint32 id = host.open(pty.path(), recorder);
    pty.write("last words");
    // Waiting for the data first separates it from the loss, so the closed message is the last one
    // recorded.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.data(), QByteArray("last words"), kArrivalMs);

    // Closing the master is a loss as seen from the port's side.
    pty.closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.closedCount(), 1, kArrivalMs);
    const QVariantMap closed = recorder.messages.last();
    // The closed payload is a map whose only key is error, holding a non-empty string.
    QCOMPARE(closed.value("data").toMap().keys(), QStringList{"error"});
    const QVariant error = closed.value("data").toMap().value("error");
    QCOMPARE(error.typeId(), QMetaType::QString);
    QVERIFY(!error.toString().isEmpty());

    QCOMPARE(host.write(id, QByteArray("x")), kPortClosed);
    QVERIFY(host.close(id).isNull());
    // The flush gives a late duplicate closed message time to appear before the count is checked
    // again.
    QVERIFY(flushChannel(host, recorder));
    QCOMPARE(recorder.closedCount(), 1);
}

void SerialCommandsTest::writeNoticingTheLossGivesOneClosedMessage()
{
    Host host;
    Recorder recorder;
    PseudoTerminal pty;
    const quint32 id = host.open(pty.path(), recorder);

    pty.closeMaster();
    // Depending on whether the reader has noticed the loss, this fails with an OS error or with
    // kPortClosed, so only a non-empty text is required.
    const QString failure = host.write(id, QByteArray("x")); // the reader may not have noticed yet
    QVERIFY(!failure.isEmpty());
    // Whether the write or the reader notices first, exactly one closed message results.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.closedCount(), 1, kArrivalMs);
    QVERIFY(!recorder.messages.last().value("data").toMap().value("error").toString().isEmpty());
    QCOMPARE(host.write(id, QByteArray("x")), kPortClosed);
    QVERIFY(flushChannel(host, recorder));
    QCOMPARE(recorder.closedCount(), 1);
}

void SerialCommandsTest::closeByCommandPostsNothingMore()
{
    Host host;
    Recorder recorder;
    PseudoTerminal pty;
    const quint32 id = host.open(pty.path(), recorder);
    pty.write("before");
    QTRY_COMPARE_WITH_TIMEOUT(recorder.data(), QByteArray("before"), kArrivalMs);

    QVERIFY(host.close(id).isNull());
    const qsizetype count = recorder.messages.size();
    pty.write("after");
    pty.closeMaster(); // would be a loss if the reader were still there

    // After the flush, any "after" bytes or closed message would already be recorded.
    QVERIFY(flushChannel(host, recorder));
    QCOMPARE(recorder.closedCount(), 0);
    QCOMPARE(recorder.messages.size(), count + 1); // only the marker
}

void SerialCommandsTest::droppedChannelEndsThePort()
{
    Host host;
    Recorder recorder;
    PseudoTerminal pty;
    const quint32 id = host.open(pty.path(), recorder);

    recorder.drop();
    // Bytes arrive with no channel to take them. QTRY keeps writing until the port reports itself
    // closed.
    pty.write("nobody listens");
    QTRY_COMPARE_WITH_TIMEOUT(host.write(id, QByteArray("x")), kPortClosed, kArrivalMs);
}

void SerialCommandsTest::stateDestructionEndsOpenAndLostPorts()
{
    Recorder recorder;
    // Both terminals outlive the Host so their masters can still be used after it is destroyed.
    PseudoTerminal lost, open;
    {
        Host host;
        host.open(lost.path(), recorder);
        host.open(open.path(), recorder);
        lost.closeMaster();
        // The lost port's closed message is confirmed before destruction, so any later one would
        // be a duplicate.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.closedCount(), 1, kArrivalMs);
    }
    // Written after the Host is gone, so no port should read it.
    open.write("too late");
    // Delivers anything already queued before the counts are checked.
    QCoreApplication::processEvents();
    QCOMPARE(recorder.closedCount(), 1);
    // Destroying the state posted no closed message for the open port, and it delivered no data.
    QVERIFY(recorder.data().isEmpty());
}

// Uses QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(SerialCommandsTest)
#include "tst_serialcommands.moc"
