// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "crc32.h"
#include "detachedtask.h"
#include "linkerrors.h"
#include "scriptedtransport.h"
#include "v2link.h"
#include "virtualclock.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The outcome of a request left running while the test moves time.
struct Outcome
{
    bool done = false;
    std::optional<V2Answer> answer;
    std::exception_ptr error;

    // Rethrows the stored exception only to test its type. It returns true when the exception is
    // an E or derives from E. It returns false when no error was stored or when the error has any
    // other type. For example, a DeviceError gives true for failedWith<DeviceError>() and false
    // for failedWith<TimeoutError>().
    template<typename E>
    bool failedWith() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const E &) {
            return true;
        } catch (...) {
        }
        return false;
    }

    // Gives the AppError's message through the same rethrow. An outcome that holds no error gives
    // an empty string.
    QString message() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const AppError &e) {
            return e.message();
        }
        return {};
    }
};

// Runs the request detached so the test can move the virtual clock while it is pending. The task
// and the outcome are passed as coroutine parameters rather than lambda captures. Parameters live
// in the coroutine frame, whereas captures would dangle once the temporary lambda is destroyed at
// the end of this statement.
std::shared_ptr<Outcome> start(QCoro::Task<V2Answer> task)
{
    auto outcome = std::make_shared<Outcome>();
    startDetached([](QCoro::Task<V2Answer> task, std::shared_ptr<Outcome> outcome) -> QCoro::Task<> {
        // Whether it succeeds or fails, done is set only after answer or error has been stored.
        try {
            outcome->answer = co_await task;
        } catch (...) {
            outcome->error = std::current_exception();
        }
        outcome->done = true;
    }(std::move(task), outcome));
    return outcome;
}

// Builds the header line "id BIN size crc" followed by the raw data, with no newline after the
// data. For example, binBlock(1, "ab") is "1 BIN 2 " plus the CRC text, then a newline, then "ab",
// so the reader must take exactly size bytes.
QByteArray binBlock(int id, const QByteArray &data)
{
    return QByteArray::number(id) + " BIN " + QByteArray::number(data.size()) + ' ' + v2CrcText(Crc32::of(data)) + '\n'
        + data;
}

// Hands the bytes over as separate feeds of `chunk` bytes, and the last feed may be shorter. Ten
// bytes with chunk 4 arrive as 4, 4 and 2. Empty input feeds nothing, and chunk must be positive
// or the loop never advances.
void feedInChunks(ScriptedTransport &transport, const QByteArray &bytes, qsizetype chunk)
{
    for (qsizetype i = 0; i < bytes.size(); i += chunk)
        transport.feed(bytes.mid(i, chunk));
}

} // namespace

// The framing layer: ids, matching answers to the pending request, binary blocks,
// events, bad input, the quiet rule after a time-out and the end of the link.
class TestV2Link : public QObject
{
    Q_OBJECT

private:
    VirtualClock m_clock;
    std::shared_ptr<ScriptedTransport> m_transport;
    V2LinkPtr m_link;

    // The link's last request, answered by `bytes` once it is written.
    std::shared_ptr<Outcome> requestAnswered(const QByteArray &bytes, const QString &command = u"metr_read"_s)
    {
        auto outcome = start(m_link->request(command));
        feedAfterWrite(bytes);
        return outcome;
    }

    // The first advance lets the request coroutine write its line before any reply exists. The
    // second lets the link handle the fed bytes and resume the waiting request. A chunk of 0 means
    // one feed of everything. The max with 1 keeps the step positive when the bytes are empty.
    void feedAfterWrite(const QByteArray &bytes, qsizetype chunk = 0)
    {
        m_clock.advance(0);
        feedInChunks(*m_transport, bytes, chunk > 0 ? chunk : std::max<qsizetype>(bytes.size(), 1));
        m_clock.advance(0);
    }

private slots:
    void init()
    {
        // A new transport and link are made for each test, so request ids start again at 1.
        m_transport = std::make_shared<ScriptedTransport>();
        awaitTask(m_transport->open());
        m_link = std::make_shared<V2Link>(m_transport, m_clock);
    }

    void cleanup()
    {
        // Dispose and advance(0) let every detached request finish before the link is released.
        // The data-driven tests also call cleanup and init to get a fresh link for each chunk
        // size.
        m_link->dispose();
        m_clock.advance(0);
        m_link.reset();
    }

    void requestLineCarriesIdArgumentsAndPayload()
    {
        auto outcome = start(m_link->request(u"fwud_data"_s, {4, V2Arg::raw("0a0b0c0d"), u"a b"_s}, {2000, "DATA"}));
        m_clock.advance(0);
        // The written line is the id, the command and the arguments, separated by spaces. The raw
        // argument goes out unquoted and the string with a space is quoted. The payload bytes
        // follow the newline.
        QCOMPARE(m_transport->writes(), QList<QByteArray>{"1 fwud_data 4 0a0b0c0d \"a b\"\nDATA"});
        m_transport->feed("1 OK\n");
        m_clock.advance(0);
        QVERIFY(outcome->done && outcome->answer);
    }

    void idsStartAtOneAndWrapAfter65535()
    {
        QList<int> ids;
        // Each written line is answered at once with its own id, so the loop below never waits on
        // the clock.
        m_transport->onWrite = [&](const QByteArray &line) {
            const int id = line.left(line.indexOf(' ')).toInt();
            ids.append(id);
            m_transport->reply(QByteArray::number(id) + " OK\n");
        };
        m_clock.run([](V2LinkPtr link) -> QCoro::Task<> {
            for (int i = 0; i < 65537; ++i)
                co_await link->request(u"msc"_s);
        }(m_link));
        QCOMPARE(ids.size(), 65537);
        QCOMPARE(ids.mid(0, 2), (QList<int>{1, 2}));
        // Request 65536 gets id 1 and request 65537 gets id 2. Indices 65533 to 65536 therefore
        // hold 65534, 65535, 1 and 2, and 0 is skipped on the wrap.
        QCOMPARE(ids.mid(65533), (QList<int>{65534, 65535, 1, 2}));
        QVERIFY(!ids.contains(0));
    }

    void answersAreMatchedToThePendingRequest_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<V2Fields>("fields");
        QTest::addColumn<int>("rows");
        QTest::newRow("LF") << "1 OK a=1\n"_ba << V2Fields{{"a", "1"}} << 0;
        QTest::newRow("CR LF") << "1 OK a=1\r\n"_ba << V2Fields{{"a", "1"}} << 0;
        // The lines for id 2 and id 0 belong to no pending request and are dropped. Only "1 OK
        // a=1" completes the request.
        QTest::newRow("other id ignored") << "2 OK a=2\n0 OK proto=2\n1 OK a=1\n"_ba << V2Fields{{"a", "1"}} << 0;
        // Only the two rows with id 1 are kept; the "2 *" row is dropped. The bare OK gives empty
        // fields.
        QTest::newRow("rows before OK") << "1 * n=a\n2 * n=x\n1 * n=b\r\n1 OK\n"_ba << V2Fields{} << 2;
        QTest::newRow("empty lines") << "\n\r\n1 OK a=1\n"_ba << V2Fields{{"a", "1"}} << 0;
    }

    void answersAreMatchedToThePendingRequest()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(V2Fields, fields);
        QFETCH(int, rows);
        auto outcome = requestAnswered(bytes);
        QVERIFY(outcome->answer);
        QCOMPARE(outcome->answer->fields, fields);
        QCOMPARE(outcome->answer->rows.size(), rows);
    }

    void eventBetweenRowsIsDeliveredAndRowsKept()
    {
        QList<QPair<QString, V2Fields>> events;
        m_link->onEvent([&](const QString &name, const V2Fields &fields) { events.append({name, fields}); });
        // The event arrives between two rows of id 1. It reaches the listener without ending or
        // dropping the rows around it.
        auto outcome = requestAnswered("1 * name=A\n! m t=123 seq=5\n1 * name=B\n1 OK\n");
        QCOMPARE(outcome->answer->rows, (QList<V2Fields>{{{"name", "A"}}, {{"name", "B"}}}));
        QCOMPARE(events, (QList<QPair<QString, V2Fields>>{{u"m"_s, {{"t", "123"}, {"seq", "5"}}}}));
    }

    void errAnswerFailsWithDeviceError()
    {
        auto outcome = requestAnswered("1 ERR not_found \"P 1\"\n", u"prj_delete"_s);
        QVERIFY(outcome->failedWith<DeviceError>());
        try {
            std::rethrow_exception(outcome->error);
        } catch (const DeviceError &error) {
            QCOMPARE(error.command(), u"prj_delete"_s);
            QCOMPARE(error.code(), u"not_found"_s);
            QCOMPARE(error.detail(), std::optional<QString>(u"P 1"_s));
            // The message joins the command, the code and the quoted detail with its quotes
            // removed.
            QCOMPARE(error.message(), u"prj_delete: not_found (P 1)"_s);
        }
    }

    void binaryBlocks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<QByteArray>>("bin");
        // This body contains what would look like an OK line, an event and a BIN header. It shows
        // that a block's body is consumed by its length and is never parsed as lines.
        const QByteArray tricky = "x\n1 OK\n\r\n! m t=1\n1 BIN 2 00000000\n"_ba;
        QTest::newRow("block holding line feeds and OK") << binBlock(1, tricky) + "1 OK eof=1\n" << std::optional(tricky);
        QTest::newRow("empty block") << binBlock(1, {}) + "1 OK\n" << std::optional(QByteArray());
        // The "1 OK bad=1" inside id 7's block must be skipped with that block. Request 1 then
        // ends with no block at all.
        QTest::newRow("block of another request skipped by length")
            << binBlock(7, "7 OK\n1 OK bad=1\n") + "1 OK\n" << std::optional<QByteArray>();
        QTest::newRow("block of id 0 skipped") << binBlock(0, "1 OK\n") + binBlock(1, "ab") + "1 OK\n"
                                               << std::optional("ab"_ba);
    }

    void binaryBlocks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<QByteArray>, bin);
        // Each chunk size runs on a fresh link, so the first request is id 1 again. Sizes 1 and 5
        // split the header, the body and the CRC across feeds.
        for (qsizetype chunk : {qsizetype(1), qsizetype(5), bytes.size()}) {
            cleanup();
            init();
            auto outcome = start(m_link->request(u"metr_read"_s));
            feedAfterWrite(bytes, chunk);
            QVERIFY2(outcome->answer, qPrintable(u"chunk %1"_s.arg(chunk)));
            QCOMPARE(outcome->answer->bin, bin);
        }
    }

    void corruptedBlockFailsWithBinCrcError()
    {
        QByteArray block = binBlock(1, "abcdef");
        // Changing the last data byte leaves the declared length intact, so only the CRC check can
        // catch it.
        block[block.size() - 1] = 'X';
        auto outcome = requestAnswered(block + "1 OK\n");
        QVERIFY(outcome->failedWith<BinCrcError>());
        QCOMPARE(outcome->message(), u"metr_read: CRC mismatch"_s);
    }

    // Bad input before an answer must neither crash nor desynchronise the link.
    void badInputLeavesTheNextAnswerMatched_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        QTest::newRow("lines without ids") << "OK\n* a=1\nhello world\n"_ba;
        QTest::newRow("unterminated quote") << "1 OK name=\"abc\n"_ba;
        QTest::newRow("ERR without code") << "1 ERR\n"_ba;
        QTest::newRow("BIN bad length") << "1 BIN -4 00000000\n1 BIN x 00000000\n"_ba;
        QTest::newRow("BIN bad crc text") << "1 BIN 4 XYZ\n1 BIN 4 0000000g\n"_ba;
        QTest::newRow("BIN huge length") << "1 BIN 4294967296 00000000\n"_ba;
        // The body of this block contains "1 OK x=bad". The expected x=1 shows that the body was
        // skipped by length for id 9.
        QTest::newRow("BIN for a request not pending") << binBlock(9, "\n\n1 OK x=bad\n");
        QTest::newRow("invalid utf-8") << "\xff\xfe\xfd\n1 * name=\xc3\x28\n"_ba;
        // The z run and "1 OK x=bad" form one overlong line, so the whole line is discarded rather
        // than answering the request.
        QTest::newRow("overlong line") << QByteArray(V2Link::kMaxLineLength + 10, 'z') + "1 OK x=bad\n";
        QTest::newRow("overlong line ending in CR") << QByteArray(3 * V2Link::kMaxLineLength, '\r') + "\n";
        QTest::newRow("NUL bytes") << QByteArray("\0\0\0\n", 4);
        QTest::newRow("event with broken quote") << "! m t=\"1\n"_ba;
    }

    void badInputLeavesTheNextAnswerMatched()
    {
        QFETCH(QByteArray, garbage);
        const QByteArray bytes = garbage + "1 OK x=1\n";
        // Chunks of 1 and 7 split every bad line mid-way. A chunk of 4096 and the whole buffer
        // deliver it in one piece.
        for (qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(4096), bytes.size()}) {
            cleanup();
            init();
            auto outcome = start(m_link->request(u"msc"_s));
            feedAfterWrite(bytes, chunk);
            QVERIFY2(outcome->answer, qPrintable(u"chunk %1"_s.arg(chunk)));
            QCOMPARE(outcome->answer->fields.value(u"x"_s), u"1"_s);
        }
    }

    // The request after a time-out waits until nothing has arrived for 500 ms, so a
    // late answer cannot be taken for its own.
    void quietLinkAfterTimeout()
    {
        auto first = start(m_link->request(u"prj_list"_s));
        // After 2000 ms the first request has timed out, yet it is not completed. Its failure
        // waits for the quiet period.
        m_clock.advance(2000);
        QVERIFY(!first->done);
        auto second = start(m_link->request(u"msc"_s));
        m_clock.advance(300);
        m_transport->feed("1 OK late=1\n"); // at 2300
        m_clock.advance(499);
        QVERIFY(!first->done);
        // The second request has not been written yet because the link is still waiting for quiet.
        QCOMPARE(m_transport->writes().size(), 1);
        m_clock.advance(1); // 2800: 500 ms after the late bytes
        QVERIFY(first->failedWith<TimeoutError>());
        QCOMPARE(m_transport->writes().size(), 2);
        QVERIFY(m_transport->writes().last().startsWith("2 msc"));
        // "1 OK late=2" no longer matches any pending request and is ignored. Only "2 OK" answers
        // the second request, so its fields stay empty.
        m_transport->feed("1 OK late=2\n2 OK\n");
        m_clock.advance(0);
        QVERIFY(second->answer);
        QVERIFY(second->answer->fields.isEmpty());
    }

    void closingEndsTheQuietWait()
    {
        const qint64 started = m_clock.now();
        // The request is given 1000 ms here. At 1100 it is in the quiet wait, and the drop must
        // end that wait.
        auto outcome = start(m_link->request(u"prj_list"_s, {}, {1000, {}}));
        m_clock.advance(1100);
        QVERIFY(!outcome->done);
        m_transport->drop(u"Пристрій відключено"_s);
        m_clock.advance(0);
        // The request still fails as a time-out, not as a disconnection, and no virtual time
        // passes after 1100.
        QVERIFY(outcome->failedWith<TimeoutError>());
        QCOMPARE(m_clock.now() - started, 1100);
    }

    void lossFailsPendingAndLaterRequests()
    {
        CloseReason reason = u"unset"_s;
        m_link->onClose([&](const CloseReason &r) { reason = r; });
        // Only "msc" has been written when the link drops. "info" is still queued behind it, yet
        // both must fail with the drop's cause.
        auto pending = start(m_link->request(u"msc"_s));
        auto queued = start(m_link->request(u"info"_s));
        m_clock.advance(0);
        m_transport->drop(u"Пристрій відключено"_s);
        m_clock.advance(0);
        QCOMPARE(reason, CloseReason(u"Пристрій відключено"_s));
        QVERIFY(!m_link->isOpen());
        for (const auto &outcome : {pending, queued}) {
            QVERIFY(outcome->failedWith<DisconnectedError>());
            try {
                std::rethrow_exception(outcome->error);
            } catch (const DisconnectedError &error) {
                QCOMPARE(error.cause(), std::optional<QString>(u"Пристрій відключено"_s));
            }
        }
        // This check runs without advancing the clock, so a closed link must fail the request
        // before it first suspends.
        QVERIFY(start(m_link->request(u"msc"_s))->failedWith<DisconnectedError>());
    }

    void disposeClosesWithoutError()
    {
        int closes = 0;
        CloseReason reason = u"unset"_s;
        m_link->onClose([&](const CloseReason &r) {
            ++closes;
            reason = r;
        });
        auto pending = start(m_link->request(u"msc"_s));
        m_clock.advance(0);
        m_link->dispose();
        // Bytes that arrive after dispose must not answer the pending request. The second dispose
        // must not report a second close.
        m_transport->feed("1 OK\n");
        m_link->dispose();
        m_clock.advance(0);
        QVERIFY(pending->failedWith<DisconnectedError>());
        QCOMPARE(closes, 1);
        // A default CloseReason marks a close that was asked for, not a loss.
        QCOMPARE(reason, CloseReason());
    }

    void writeFailureFailsOnlyThatRequest()
    {
        m_transport->writeError = u"Порт закрито"_s;
        auto failed = start(m_link->request(u"msc"_s));
        m_clock.advance(0);
        QVERIFY(failed->failedWith<TransportError>());
        m_transport->writeError.reset();
        // The failed write still used id 1, so the next request is answered by id 2 and the link
        // stays usable.
        auto next = requestAnswered("2 OK\n");
        QVERIFY(next->answer);
    }

    // A listener that makes more bytes arrive while a chunk is being handled.
    void bytesFedFromAListenerAreHandledInOrder()
    {
        QStringList seen;
        m_link->onEvent([&](const QString &name, const V2Fields &) {
            seen.append(name);
            if (name == u"a"_s)
                m_transport->feed("! b\n1 OK x=1\n");
        });
        auto outcome = requestAnswered("! a\n! c\n");
        QCOMPARE(seen, (QStringList{"a", "c", "b"}));
        QVERIFY(outcome->answer);
    }
};

QTEST_GUILESS_MAIN(TestV2Link)
#include "tst_v2link.moc"
