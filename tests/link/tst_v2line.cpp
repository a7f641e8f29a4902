// SPDX-License-Identifier: MIT
#include "v2line.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Registering these types with the meta-type system lets addColumn and QFETCH carry them in the
// data tables below.
Q_DECLARE_METATYPE(V2Line::Kind)
Q_DECLARE_METATYPE(std::optional<QList<QByteArray>>)

// The protocol v2 line grammar: tokens, fields, the kinds of received lines and
// the encoding of request arguments.
class TestV2Line : public QObject
{
    Q_OBJECT

private slots:
    // A null expected value means the tokenizer rejected the line. An empty list is a different
    // result: the line was read and holds no tokens.
    void tokens_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<QList<QByteArray>>>("expected");
        using Tokens = std::optional<QList<QByteArray>>;
        QTest::newRow("plain") << "1 OK a=b"_ba << Tokens({"1", "OK", "a=b"});
        QTest::newRow("runs of spaces") << "  1   OK  "_ba << Tokens({"1", "OK"});
        // A quote may open in the middle of a token. The quote marks are dropped, and the space
        // inside them stays part of the token.
        QTest::newRow("quoted part inside a token") << "name=\"a b\" x"_ba << Tokens({"name=a b", "x"});
        // The bytes on the wire are "a\"b\\c" wrapped in quotes. Inside quotes, backslash-quote
        // gives a quote and backslash-backslash gives one backslash, so the token is a"b\c.
        QTest::newRow("escapes inside quotes") << "\"a\\\"b\\\\c\""_ba << Tokens({"a\"b\\c"});
        QTest::newRow("empty quotes are a token") << "a \"\" b"_ba << Tokens({"a", "", "b"});
        // Quoted and unquoted pieces with no space between them join into one token, so "a", b and
        // "c d" give abc d.
        QTest::newRow("quoted parts joined") << "\"a\"b\"c d\""_ba << Tokens({"abc d"});
        QTest::newRow("backslash outside quotes is literal") << "a\\b"_ba << Tokens({"a\\b"});
        // A line that ends while a quote is still open is rejected as a whole. No partial token
        // list is returned.
        QTest::newRow("unterminated quote") << "1 OK name=\"a b"_ba << Tokens();
        QTest::newRow("escape at the end") << "\"abc\\"_ba << Tokens();
        QTest::newRow("empty line") << ""_ba << Tokens(QList<QByteArray>());
    }

    void tokens()
    {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<QList<QByteArray>>, expected);
        // Comparing the optionals checks both whether a value is present and the token list
        // itself.
        QCOMPARE(tokenizeV2Line(line), expected);
    }

    // The id column is -1 whenever the kind has no id: events and every rejected line. The rows
    // show the limits: ids run from 0 to 65535 with no leading zero, and ERR needs a code. BIN
    // needs a non-negative decimal length below some bound plus exactly eight lowercase hex digits
    // of CRC.
    void lineKinds_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<V2Line::Kind>("kind");
        QTest::addColumn<int>("id");
        using K = V2Line::Kind;
        QTest::newRow("ok") << "12 OK a=1"_ba << K::Ok << 12;
        // A trailing carriage return does not make the line unreadable.
        QTest::newRow("ok with CR") << "12 OK\r"_ba << K::Ok << 12;
        QTest::newRow("row") << "7 * name=x"_ba << K::Row << 7;
        QTest::newRow("err") << "3 ERR not_found P1"_ba << K::Err << 3;
        QTest::newRow("err without code") << "3 ERR"_ba << K::NotProtocol << -1;
        QTest::newRow("bin") << "4 BIN 16 0123abcd"_ba << K::Bin << 4;
        QTest::newRow("bin of no bytes") << "4 BIN 0 00000000"_ba << K::Bin << 4;
        QTest::newRow("bin negative length") << "4 BIN -1 0123abcd"_ba << K::NotProtocol << -1;
        QTest::newRow("bin length not a number") << "4 BIN 1x 0123abcd"_ba << K::NotProtocol << -1;
        // This length is a valid number but is still refused, so there is an upper bound on it.
        QTest::newRow("bin length too large") << "4 BIN 99999999 0123abcd"_ba << K::NotProtocol << -1;
        QTest::newRow("bin crc upper case") << "4 BIN 16 0123ABCD"_ba << K::NotProtocol << -1;
        QTest::newRow("bin crc too short") << "4 BIN 16 0123abc"_ba << K::NotProtocol << -1;
        QTest::newRow("bin without crc") << "4 BIN 16"_ba << K::NotProtocol << -1;
        QTest::newRow("probe answer id 0") << "0 OK proto=2"_ba << K::Ok << 0;
        QTest::newRow("highest id") << "65535 OK"_ba << K::Ok << 65535;
        QTest::newRow("id above range") << "65536 OK"_ba << K::NotProtocol << -1;
        QTest::newRow("id with leading zero") << "01 OK"_ba << K::NotProtocol << -1;
        QTest::newRow("id with six digits") << "000001 OK"_ba << K::NotProtocol << -1;
        QTest::newRow("no id") << "OK a=1"_ba << K::NotProtocol << -1;
        QTest::newRow("id alone") << "5"_ba << K::NotProtocol << -1;
        QTest::newRow("unknown answer word") << "5 YES"_ba << K::NotProtocol << -1;
        QTest::newRow("event") << "! m t=100"_ba << K::Event << -1;
        QTest::newRow("bang alone") << "!"_ba << K::NotProtocol << -1;
        QTest::newRow("broken quote") << "5 OK name=\"x"_ba << K::NotProtocol << -1;
        QTest::newRow("command line text") << "Available commands:"_ba << K::NotProtocol << -1;
        // Bytes that are not valid UTF-8 inside a field value do not change the line kind.
        QTest::newRow("invalid utf-8") << "5 OK name=\xff\xfe"_ba << K::Ok << 5;
    }

    void lineKinds()
    {
        QFETCH(QByteArray, line);
        QFETCH(V2Line::Kind, kind);
        QFETCH(int, id);
        const V2Line parsed = parseV2Line(line);
        QCOMPARE(parsed.kind, kind);
        QCOMPARE(parsed.id, id);
    }

    void lineContents()
    {
        // For ERR, the token after the word is the code and the next token is the detail, with its
        // quotes removed. The trailing "extra" shows in neither.
        const V2Line err = parseV2Line("3 ERR not_found \"Проект 1\" extra"_ba);
        QCOMPARE(err.code, u"not_found"_s);
        QCOMPARE(err.detail, std::optional<QString>(u"Проект 1"_s));
        // When no detail token follows the code, detail is nullopt, not an empty string.
        QCOMPARE(parseV2Line("3 ERR busy"_ba).detail, std::nullopt);

        const V2Line bin = parseV2Line("9 BIN 600 00ff00ff"_ba);
        QCOMPARE(bin.binLength, 600);
        // The length is read as decimal and the CRC as hex, so 00ff00ff becomes 0x00ff00ff.
        QCOMPARE(bin.binCrc, 0x00ff00ffu);

        const V2Line event = parseV2Line("! store op=del name=\"a b\""_ba);
        QCOMPARE(event.name, u"store"_s);
        // For an event, the token after "!" becomes the name, and the tokens after it are parsed
        // as fields.
        QCOMPARE(event.fields, (V2Fields{{"op", "del"}, {"name", "a b"}}));

        // The string overload reads the same line.
        QCOMPARE(parseV2Line(u"0 OK proto=2"_s).fields.value(u"proto"_s), u"2"_s);
    }

    // Keys are accepted only when made of lowercase letters, digits and underscores, not starting
    // with a digit, and not empty. Tokens with no '=' are skipped rather than failing the line.
    void fields_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<V2Fields>("expected");
        QTest::newRow("plain") << "1 OK a=1 b_2=x"_ba << V2Fields{{"a", "1"}, {"b_2", "x"}};
        QTest::newRow("empty value") << "1 OK a="_ba << V2Fields{{"a", ""}};
        // Only the first '=' splits the token; any later ones stay in the value.
        QTest::newRow("split at the first equals") << "1 OK a=b=c"_ba << V2Fields{{"a", "b=c"}};
        // When a key repeats, the later value replaces the earlier one.
        QTest::newRow("last value wins") << "1 OK a=1 a=2"_ba << V2Fields{{"a", "2"}};
        QTest::newRow("bad keys skipped") << "1 OK A=1 1a=2 =3 a-b=4 word c=5"_ba << V2Fields{{"c", "5"}};
        QTest::newRow("quoted value") << "1 OK name=\"x \\\"y\\\"\""_ba << V2Fields{{"name", "x \"y\""}};
        QTest::newRow("utf-8 value") << "1 OK name=Проект"_ba << V2Fields{{"name", "Проект"}};
    }

    void fields()
    {
        QFETCH(QByteArray, line);
        QFETCH(V2Fields, expected);
        QCOMPARE(parseV2Line(line).fields, expected);
    }

    // v2Number gives nullopt for a value that is empty or not fully numeric, such as "12a". The
    // fallback of 256 applies only to a missing key. v2Text treats an empty value as absent.
    // v2CrcText pads to eight lowercase hex digits, so 0xab becomes 000000ab.
    void numbers()
    {
        const V2Fields fields{{"n", "42"}, {"neg", "-7"}, {"empty", ""}, {"text", "12a"}};
        QCOMPARE(v2Number(fields, u"n"_s), std::optional<qint64>(42));
        QCOMPARE(v2Number(fields, u"neg"_s), std::optional<qint64>(-7));
        QCOMPARE(v2Number(fields, u"empty"_s), std::nullopt);
        QCOMPARE(v2Number(fields, u"text"_s), std::nullopt);
        QCOMPARE(v2Number(fields, u"missing"_s, 256), 256);
        QCOMPARE(v2Text(fields, u"empty"_s), std::nullopt);
        QCOMPARE(v2CrcText(0xabu), "000000ab"_ba);
    }

    // Numbers and plain words are written bare. An empty string, a space, '=', a quote, a
    // backslash, a tab or non-ASCII text forces quoting. Inside quotes, only the quote and the
    // backslash get a backslash before them.
    void arguments_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("number") << V2Arg(42).wire() << "42"_ba;
        QTest::newRow("negative") << V2Arg(qint64(-5)).wire() << "-5"_ba;
        QTest::newRow("word") << V2Arg(u"P_1.x"_s).wire() << "P_1.x"_ba;
        // A string of digits encodes exactly like the number, so the two cannot be told apart on
        // the wire.
        QTest::newRow("digits as text") << V2Arg(u"12"_s).wire() << "12"_ba;
        QTest::newRow("empty") << V2Arg(QString()).wire() << "\"\""_ba;
        QTest::newRow("space") << V2Arg(u"a b"_s).wire() << "\"a b\""_ba;
        QTest::newRow("equals") << V2Arg(u"a=b"_s).wire() << "\"a=b\""_ba;
        QTest::newRow("quote") << V2Arg(u"say \"hi\""_s).wire() << "\"say \\\"hi\\\"\""_ba;
        QTest::newRow("backslash") << V2Arg(u"a\\b"_s).wire() << "\"a\\\\b\""_ba;
        QTest::newRow("non-ascii") << V2Arg(u"Проект"_s).wire() << "\"Проект\""_ba;
        // The tab forces quotes but is written as a literal tab, not escaped.
        QTest::newRow("tab") << V2Arg(u"a\tb"_s).wire() << "\"a\tb\""_ba;
        // raw passes the bytes through with no quoting, even though they contain '='.
        QTest::newRow("raw") << V2Arg::raw("count=3"_ba).wire() << "count=3"_ba;
    }

    void arguments()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, expected);
        QCOMPARE(encoded, expected);
    }

    // What the program quotes, the grammar reads back unchanged.
    void quotedTextRoundTrips()
    {
        // The text holds every feature that forces quoting, so each escape path is read back
        // through the tokenizer.
        const QString text = u"a \"b\" \\c= Ґ"_s;
        const auto tokens = tokenizeV2Line(encodeV2Request(1, u"prj_create"_s, {text}));
        QVERIFY(tokens);
        // Three tokens means the quoted argument stayed a single token and is the third one.
        QCOMPARE(tokens->size(), 3);
        QCOMPARE(QString::fromUtf8(tokens->at(2)), text);
    }
};

// This runs the tests under a non-GUI application object. The moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestV2Line)
#include "tst_v2line.moc"
