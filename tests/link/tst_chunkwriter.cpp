// SPDX-License-Identifier: MIT
#include "chunkwriter.h"
#include "linkerrors.h"
#include "virtualclock.h"

#include <QTest>
#include <functional>
#include <optional>

namespace {

// Byte values repeat every 251 bytes, which divides none of the chunk sizes used here. Pieces at
// different offsets therefore differ, and a misplaced or repeated piece changes the joined bytes.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// A link that records every accepted piece and refuses the ones the test names.
struct Link
{
    VirtualClock clock;
    // When positive, each send first sleeps this long on the virtual clock, so two writes could
    // overlap in time unless something orders them.
    qint64 delayMs = 0;
    QList<QByteArray> accepted;
    // Counts every send call, accepted or refused, numbering attempts from 1.
    int attempts = 0;
    // Answers an error text for a refused piece, by attempt number (1-based) and piece.
    std::function<std::optional<QString>(int attempt, const QByteArray &piece)> refuse;

    std::shared_ptr<ChunkWriter> writer(int chunk)
    {
        // The lambda captures this, so the Link must outlive the writer and every write in flight.
        return std::make_shared<ChunkWriter>([this](QByteArray piece) { return send(std::move(piece)); }, chunk);
    }

    QCoro::Task<> send(QByteArray piece)
    {
        // The attempt number is taken before the delay, so it follows the order of calls even when
        // sends overlap.
        const int attempt = ++attempts;
        if (delayMs > 0)
            co_await clock.sleep(delayMs);
        if (refuse) {
            // A refusal throws before the piece is recorded, so accepted holds only the pieces the
            // link took.
            if (const auto error = refuse(attempt, piece))
                throw TransportError(*error);
        }
        accepted.append(piece);
    }

    QList<int> sizes() const
    {
        QList<int> sizes;
        for (const QByteArray &piece : accepted)
            sizes.append(int(piece.size()));
        return sizes;
    }

    QByteArray joined() const { return accepted.join(); }
};

// Builds an expected size list of count 20-byte pieces, plus one shorter last piece when last is
// positive.
QList<int> twenties(int count, int last = 0)
{
    QList<int> sizes(count, 20);
    if (last > 0)
        sizes.append(last);
    return sizes;
}

} // namespace

// Writes cut into pieces the link takes, one write after another, with the
// one-time fall back to the smallest pieces.
class TestChunkWriter : public QObject
{
    Q_OBJECT

private slots:
    void piecesFollowTheChunk_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("pieces");
        // 600 bytes at 244 split into 244, 244 and the remaining 112. A zero-byte write sends no
        // piece at all.
        QTest::newRow("600 in 244") << 244 << 600 << QList<int>{244, 244, 112};
        QTest::newRow("exactly one chunk") << 244 << 244 << QList<int>{244};
        QTest::newRow("one byte") << 182 << 1 << QList<int>{1};
        QTest::newRow("nothing") << 244 << 0 << QList<int>{};
        QTest::newRow("smallest chunk") << 20 << 45 << QList<int>{20, 20, 5};
    }

    void piecesFollowTheChunk()
    {
        QFETCH(int, chunk);
        QFETCH(int, size);
        QFETCH(QList<int>, pieces);
        Link link;
        const QByteArray data = pattern(size);
        link.clock.run(link.writer(chunk)->write(data));
        QCOMPARE(link.sizes(), pieces);
        QCOMPARE(link.joined(), data);
    }

    // A refused large piece is sent again in 20-byte pieces from the same
    // offset, and the writer keeps the small pieces for later writes.
    void refusedLargePieceFallsBackForGood_data()
    {
        QTest::addColumn<int>("refusedAttempt");
        QTest::addColumn<QList<int>>("pieces");
        // Each case writes 600 bytes. If the first piece is refused, all 600 go out as thirty 20s.
        // If the second is refused, the 356 bytes from offset 244 become seventeen 20s and a 16.
        // If the third, the 112 bytes at offset 488 become five 20s and a 12.
        QTest::newRow("first piece refused") << 1 << twenties(30);
        QTest::newRow("second piece refused") << 2 << QList<int>{244} + twenties(17, 16);
        QTest::newRow("last piece refused") << 3 << QList<int>{244, 244} + twenties(5, 12);
    }

    void refusedLargePieceFallsBackForGood()
    {
        QFETCH(int, refusedAttempt);
        QFETCH(QList<int>, pieces);
        Link link;
        link.refuse = [refusedAttempt](int attempt, const QByteArray &) {
            return attempt == refusedAttempt ? std::optional<QString>("too long") : std::nullopt;
        };
        const auto writer = link.writer(244);
        const QByteArray data = pattern(600);
        link.clock.run(writer->write(data));
        QCOMPARE(link.sizes(), pieces);
        QCOMPARE(link.joined(), data);
        // Once it has fallen back, chunk() reports 20, and a later 50-byte write goes out as 20,
        // 20 and 10 with no further refusal needed.
        QCOMPARE(writer->chunk(), 20);

        link.accepted.clear();
        link.clock.run(writer->write(pattern(50)));
        QCOMPARE(link.sizes(), twenties(2, 10));
    }

    void refusedSmallPieceFailsTheWrite_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("size");
        QTest::newRow("20-byte piece") << 20 << 60;
        QTest::newRow("short last piece of a large chunk") << 244 << 15;
    }

    void refusedSmallPieceFailsTheWrite()
    {
        QFETCH(int, chunk);
        QFETCH(int, size);
        Link link;
        // Every piece of 20 bytes or fewer is refused, so there is no smaller size to fall back
        // to.
        link.refuse = [](int, const QByteArray &piece) {
            return piece.size() <= 20 ? std::optional<QString>("GATT write refused") : std::nullopt;
        };
        const auto writer = link.writer(chunk);
        try {
            link.clock.run(writer->write(pattern(size)));
            QFAIL("the write succeeded");
        } catch (const TransportError &error) {
            QCOMPARE(error.message(), QStringLiteral("GATT write refused"));
        }
        // A single attempt shows that a refused small piece fails the write at once, without a
        // retry. This also holds for the short last piece of a 244 chunk, and the chunk size stays
        // unchanged.
        QCOMPARE(link.attempts, 1);
        QCOMPARE(writer->chunk(), chunk);
    }

    // Two writers at once: the second starts after the first has ended, even
    // though the first failed, and their pieces never interleave.
    void writesRunOneAfterAnother()
    {
        // With a 10 ms delay per send, the pieces of the two writes could interleave if the writer
        // did not order them.
        Link link;
        link.delayMs = 10;
        link.refuse = [](int attempt, const QByteArray &) {
            return attempt == 2 ? std::optional<QString>("lost") : std::nullopt;
        };
        const auto writer = link.writer(20);
        QStringList outcomes;
        auto record = [&outcomes](QCoro::Task<> write, QString name) -> QCoro::Task<> {
            try {
                co_await write;
                outcomes.append(name + " ok");
            } catch (const TransportError &error) {
                outcomes.append(name + " " + error.message());
            }
        };
        // Both tasks exist before the clock runs, and only the second is driven to its end. The
        // outcome list still shows the first finished first: its piece at attempt 1 was taken and
        // its piece at attempt 2 was refused.
        auto first = record(writer->write(QByteArray(50, 'a')), "first");
        auto second = record(writer->write(QByteArray(30, 'b')), "second");
        link.clock.run(std::move(second));
        QCOMPARE(outcomes, (QStringList{"first lost", "second ok"}));
        // Only the first 20 'a' bytes were accepted and the other 30 were never sent, while all 30
        // 'b' bytes followed as 20 and 10.
        QCOMPARE(link.joined(), QByteArray(20, 'a') + QByteArray(30, 'b'));
    }
};

QTEST_GUILESS_MAIN(TestChunkWriter)
#include "tst_chunkwriter.moc"
