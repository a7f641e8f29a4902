// SPDX-License-Identifier: MIT
#include "commandcall.h"
#include "eventchannel.h"
#include "hostcommands.h"
#include "hosterror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

// Answers are compared either as plain values or as error texts carrying the "error: " prefix.
class TestHostCommands : public QObject
{
    Q_OBJECT

    HostCommands m_commands;

private slots:
    // Registered once for the whole class; each command answers with what it received or where it
    // ran.
    void initTestCase()
    {
        m_commands.add("echo_bytes", Runs::AtOnce, {{"data", ArgType::Bytes}},
                       [](const CommandArgs &args) { return QVariant(args.bytes("data")); });
        // The third field set to true marks note as optional; every other parameter must be
        // present.
        m_commands.add("typed", Runs::AtOnce,
                       {{"id", ArgType::UInt32}, {"flag", ArgType::Bool}, {"path", ArgType::StringList},
                        {"name", ArgType::String}, {"args", ArgType::Object}, {"note", ArgType::String, true}},
                       [](const CommandArgs &) { return QVariant(); });
        // Answers whether it ran on the main thread, so a Task command is expected to answer
        // false.
        m_commands.add("where", Runs::Task, {},
                       [](const CommandArgs &) { return QVariant(QThread::currentThread() == qApp->thread()); });
        m_commands.add("where_now", Runs::AtOnce, {},
                       [](const CommandArgs &) { return QVariant(QThread::currentThread() == qApp->thread()); });
        // Throws inside the task so the test sees how a task's error travels back to the caller.
        m_commands.add("fails", Runs::Task, {}, [](const CommandArgs &) -> QVariant { throw HostError("io: disk full"); });
        // Answers the channel id it was given once the argument has passed decoding.
        m_commands.add("listen", Runs::AtOnce, {{"onEvent", ArgType::Channel}},
                       [](const CommandArgs &args) { return QVariant(args.channel("onEvent")); });
    }

    // Lookup is exact: a different case, a prefix, a longer name or the empty name all miss.
    void namesMatchExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("case") << "Echo_bytes";
        QTest::newRow("prefix") << "echo";
        QTest::newRow("longer") << "echo_bytes_";
        QTest::newRow("empty") << "";
    }

    void namesMatchExactly()
    {
        QFETCH(QString, name);
        // The missing name is quoted in backticks in the error, even when it is empty.
        QCOMPARE(call(m_commands, name, {}).toString(), QStringLiteral("error: command `%1` not found").arg(name));
    }

    void bytesTravelRawOrAsValidatedLists_data()
    {
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<QVariant>("answer");
        // Raw bytes come back unchanged; a list of integers or a JSON array becomes one byte per
        // item.
        QTest::newRow("raw") << QVariant(QByteArray("\x00\xff", 2)) << QVariant(QByteArray("\x00\xff", 2));
        QTest::newRow("int list") << QVariant(QVariantList{0, 127, 255}) << QVariant(QByteArray("\x00\x7f\xff", 3));
        QTest::newRow("json array") << QVariant(QJsonArray{1, 2}) << QVariant(QByteArray("\x01\x02", 2));
        // Each item must be a whole number from 0 to 255; the error gives the first bad value and
        // its index, here 256 at index 1.
        QTest::newRow("256") << QVariant(QVariantList{1, 256})
                             << QVariant("error: command `echo_bytes`: argument `data` must hold byte values 0 to 255, "
                                         "found 256 at 1");
        QTest::newRow("negative") << QVariant(QVariantList{-1})
                                  << QVariant("error: command `echo_bytes`: argument `data` must hold byte values 0 to "
                                              "255, found -1 at 0");
        QTest::newRow("fraction") << QVariant(QVariantList{1.5})
                                  << QVariant("error: command `echo_bytes`: argument `data` must hold byte values 0 to "
                                              "255, found 1.5 at 0");
        // A string is refused outright rather than read as bytes.
        QTest::newRow("string") << QVariant("abc")
                                << QVariant("error: command `echo_bytes`: argument `data` must be a byte array");
    }

    void bytesTravelRawOrAsValidatedLists()
    {
        QFETCH(QVariant, data);
        QFETCH(QVariant, answer);
        QCOMPARE(call(m_commands, "echo_bytes", {{"data", data}}), answer);
    }

    void argumentErrorsNameKeyAndCommand_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("error");
        // A valid set of the five required arguments; the first rows extend it, the others change
        // or leave out one key.
        const QString good = R"("id":1,"flag":true,"path":["a"],"name":"n","args":{})";
        QTest::newRow("all good, the optional left out") << "{" + good + "}" << "";
        QTest::newRow("optional given") << "{" + good + R"(,"note":"x"})" << "";
        // The optional argument is still type-checked when it is present.
        QTest::newRow("optional mistyped") << "{" + good + R"(,"note":3})" << "`note` must be a string";
        QTest::newRow("missing") << R"({"flag":true,"path":[],"name":"n","args":{}})" << "`id` is missing";
        QTest::newRow("id string") << R"({"id":"1","flag":true,"path":[],"name":"n","args":{}})"
                                   << "`id` must be an unsigned 32-bit integer";
        QTest::newRow("id negative") << R"({"id":-1,"flag":true,"path":[],"name":"n","args":{}})"
                                     << "`id` must be an unsigned 32-bit integer";
        // 4294967296 is 2 to the 32nd, one above the largest unsigned 32-bit value.
        QTest::newRow("id too big") << R"({"id":4294967296,"flag":true,"path":[],"name":"n","args":{}})"
                                    << "`id` must be an unsigned 32-bit integer";
        // The number 1 is not accepted as a boolean.
        QTest::newRow("flag number") << R"({"id":1,"flag":1,"path":[],"name":"n","args":{}})"
                                     << "`flag` must be a boolean";
        // One non-string item makes the whole list wrong.
        QTest::newRow("path item") << R"({"id":1,"flag":true,"path":["a",2],"name":"n","args":{}})"
                                   << "`path` must be a list of strings";
        QTest::newRow("name null") << R"({"id":1,"flag":true,"path":[],"name":null,"args":{}})"
                                   << "`name` must be a string";
        QTest::newRow("args list") << R"({"id":1,"flag":true,"path":[],"name":"n","args":[]})"
                                   << "`args` must be an object";
    }

    void argumentErrorsNameKeyAndCommand()
    {
        QFETCH(QString, json);
        QFETCH(QString, error);
        // Arguments pass through JSON first, as they would from a caller, then become a variant
        // map.
        const QVariantMap args = QJsonDocument::fromJson(json.toUtf8()).object().toVariantMap();
        const QVariant answer = call(m_commands, "typed", args);
        // An empty expected error means success, where typed answers an invalid QVariant.
        QCOMPARE(answer, error.isEmpty() ? QVariant() : QVariant("error: command `typed`: argument " + error));
    }

    void taskCommandsRunOnWorkers()
    {
        QCOMPARE(call(m_commands, "where", {}), QVariant(false));
        QCOMPARE(call(m_commands, "where_now", {}), QVariant(true));
    }

    void taskErrorsKeepTheirText()
    {
        // The task's own message passes through unchanged, with only the prefix added.
        QCOMPARE(call(m_commands, "fails", {}), QVariant("error: io: disk full"));
    }

    void channelArgumentMustBeLive()
    {
        // Alive for the whole test, so its id names an open channel.
        EventChannel channel([](const QVariant &) {});
        QCOMPARE(call(m_commands, "listen", {{"onEvent", channel.id()}}), QVariant(channel.id()));
        // An id with no open channel is refused with an error naming the command and the argument.
        QCOMPARE(call(m_commands, "listen", {{"onEvent", "ch-none"}}),
                 QVariant("error: command `listen`: argument `onEvent` names no open event channel"));
    }
};

QTEST_GUILESS_MAIN(TestHostCommands)
#include "tst_hostcommands.moc"
