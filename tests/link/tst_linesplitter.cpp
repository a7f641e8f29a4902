// SPDX-License-Identifier: MIT
#include "linesplitter.h"

#include <QTest>

// Lines of the command-line protocol: any chunking, CR, LF or CR LF, hostile input.
class TestLineSplitter : public QObject
{
    Q_OBJECT

private slots:
    // Each chunk is pushed in turn; the lines that came out after each are joined by "|".
    void splits_data()
    {
        // Each row pushes its chunks in order; linesPerChunk has one entry per chunk, holding the
        // lines that push returned, joined by "|", or an empty string when it returned none.
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QStringList>("linesPerChunk");

        // The CR that ends "version" comes at the end of the second chunk and its LF at the start
        // of the third, yet the third push yields no extra empty line, and "12" comes out only
        // when its own line end arrives.
        QTest::newRow("line end in the middle of chunks")
            << QByteArrayList{"ve", "rsion\r", "\n12", "\r\n"} << QStringList{"", "version", "", "12"};
        // "e" has no line end after it, so it stays buffered and does not appear; the LF CR pair
        // between "d" and "e" yields one line, not an empty one in between.
        QTest::newRow("each of CR, LF, CR LF ends a line")
            << QByteArrayList{"a\rb\nc\r\nd\n\re"} << QStringList{"a|b|c|d"};
        // Runs of bare CR and LF bytes, however they are chunked, never produce empty strings.
        QTest::newRow("blank lines give nothing") << QByteArrayList{"\r\n\r\n", "\n\n\r"} << QStringList{"", ""};
        // A multibyte character whose bytes are cut at chunk borders must come out whole once its
        // bytes are together, not as replacement characters at the cuts.
        QTest::newRow("character split across chunks")
            << QByteArrayList{"\xd0", "\x9f\xd1\x80\xd0\xb8", "\xd0\xbb\xd0\xb0\xd0\xb4\n"} << QStringList{"", "", "Прилад"};
        QTest::newRow("four-byte character split three ways")
            << QByteArrayList{"x\xf0\x9f", "\x98", "\x80y\n"} << QStringList{"", "", "x\U0001F600y"};
        // Each byte that cannot form a UTF-8 sequence becomes one U+FFFD, and a lead byte cut off
        // by a line end becomes one as well.
        QTest::newRow("invalid bytes become replacement characters")
            << QByteArrayList{"a\xff\xfe" "b\n", "\xc3\n"} << QStringList{"a\uFFFD\uFFFDb", "\uFFFD"};
        // The lead byte left at the end of the first chunk waits for the next push; when that push
        // starts with LF, the unfinished sequence becomes U+FFFD and the LF still ends the line,
        // so "c 12" follows as its own line.
        QTest::newRow("broken sequence at a chunk's end keeps the line end after it")
            << QByteArrayList{"nc\xd0", "\nc 12\n"} << QStringList{"", "nc\uFFFD|c 12"};
    }

    void splits()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QStringList, linesPerChunk);

        // One splitter serves all chunks of a row, so bytes left over from one push carry into the
        // next.
        LineSplitter splitter;
        QStringList actual;
        for (const QByteArray &chunk : chunks)
            actual.append(splitter.push(chunk).join(QLatin1Char('|')));
        QCOMPARE(actual, linesPerChunk);
    }

    void overlongLineIsDroppedWholeAndLaterLinesSurvive()
    {
        LineSplitter splitter;
        QVERIFY(splitter.push("before\n").size() == 1);
        const QByteArray piece(4096, 'z');
        // Pushes 4096-byte pieces with no line end until more than kMaxPending plus one piece has
        // been sent; none of these pushes may return a line, truncated or not.
        for (qsizetype sent = 0; sent <= LineSplitter::kMaxPending + piece.size(); sent += piece.size())
            QVERIFY(splitter.push(piece).isEmpty());
        // The rest of the dropped line, then normal lines again.
        QCOMPARE(splitter.push("tail of the long line\r\nnext\r\nc 12"), QStringList{"next"});
        QCOMPARE(splitter.push("34\n"), QStringList{"c 1234"});
    }

    // A pending line of exactly kMaxPending bytes is not over the limit: it is returned whole at
    // its line end.
    void lineJustUnderTheLimitIsKept()
    {
        LineSplitter splitter;
        const QByteArray line(LineSplitter::kMaxPending, 'a');
        QVERIFY(splitter.push(line).isEmpty());
        const QStringList lines = splitter.push("\n");
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().size(), LineSplitter::kMaxPending);
    }

    void resetDropsPendingBytes()
    {
        LineSplitter splitter;
        // Leaves both half a line and an unfinished lead byte pending; if either survived reset,
        // "fresh" would come out with garbage in front of it.
        QVERIFY(splitter.push("half a line \xd0").isEmpty());
        splitter.reset();
        QCOMPARE(splitter.push("fresh\n"), QStringList{"fresh"});
    }
};

QTEST_GUILESS_MAIN(TestLineSplitter)
#include "tst_linesplitter.moc"
