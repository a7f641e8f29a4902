// SPDX-License-Identifier: MIT
#include "simstorage.h"

#include "crc32.h"
#include "wirewords.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <memory>

namespace {

// Fixed serial and gauge time make the written bytes predictable. The two flags let tests switch
// on the gauge states that storage commands check.
class FakeContext : public SimContext
{
public:
    QString serialId() const override { return QStringLiteral("01234"); }
    // This time shows up as "24.05.17;10:20:30" in written records and as "2024-05-17T10:20:30" in
    // listed mtimes.
    QDateTime gaugeTime() const override { return QDateTime(QDate(2024, 5, 17), QTime(10, 20, 30)); }
    bool mscOn() const override { return msc; }
    bool memoryScreenOpen() const override { return memoryScreen; }
    // Events are kept as "name key=value …" in the order the fields are given, so tests can
    // compare whole strings.
    void sendEvent(const QString &name, const SimFields &fields) override
    {
        QString text = name;
        for (const auto &[key, value] : fields)
            text += u' ' + key + u'=' + value;
        events.append(text);
    }

    bool msc = false;
    bool memoryScreen = false;
    QStringList events;
};

// Splits at the first '=', so values may themselves hold '='. Tokens with no '=', or starting with
// one, are skipped, and a repeated key keeps its last value.
QHash<QString, QString> fieldsOf(const QStringList &tokens)
{
    QHash<QString, QString> fields;
    for (const QString &token : tokens) {
        const qsizetype equals = token.indexOf(u'=');
        if (equals > 0)
            fields.insert(token.left(equals), token.mid(equals + 1));
    }
    return fields;
}

// One answer as read off the wire.
struct Reply
{
    QList<QHash<QString, QString>> rows;
    QString final; // "OK k=v…" or "ERR code detail", unquoted
    QHash<QString, QString> fields;
    // Empty optional means no BIN line arrived, which is different from an empty block.
    std::optional<QByteArray> bin;
    bool binCrcMatches = false;
    bool wrongId = false;
};

// Each line starts with the request id. "BIN len crc" is followed directly by len raw bytes with
// no line end, so the next line starts right after them. "*" lines are rows, and any other line is
// the final one. Example: "2 BIN 3 <crc>\nabc2 OK eof=1\n" gives bin "abc".
Reply readReply(const QByteArray &wire, int id)
{
    Reply reply;
    qsizetype pos = 0;
    while (pos < wire.size()) {
        const qsizetype lf = wire.indexOf('\n', pos);
        // A last line without a line end runs to the end of the wire.
        const QStringList tokens = wireWords(QString::fromUtf8(wire.mid(pos, (lf < 0 ? wire.size() : lf) - pos)));
        pos = lf < 0 ? wire.size() : lf + 1;
        // Lines too short, or carrying another id, are flagged and skipped rather than decoded.
        if (tokens.size() < 2 || tokens[0] != QString::number(id)) {
            reply.wrongId = true;
            continue;
        }
        // BIN counts only with exactly four tokens; otherwise the line falls through to the
        // final-answer branch.
        if (tokens[1] == u"BIN" && tokens.size() == 4) {
            reply.bin = wire.mid(pos, tokens[2].toInt());
            pos += tokens[2].toInt();
            // The checksum is formatted as 8 lowercase hex digits padded with zeros and compared
            // as text with the fourth token.
            reply.binCrcMatches = QStringLiteral("%1").arg(Crc32::of(*reply.bin), 8, 16, QLatin1Char('0')) == tokens[3];
        } else if (tokens[1] == u"*") {
            reply.rows.append(fieldsOf(tokens.mid(2)));
        } else {
            // final keeps the status and everything after it, e.g. "OK name=0002". fields come
            // only from the tokens after the status word.
            reply.final = tokens.mid(1).join(u' ');
            reply.fields = fieldsOf(tokens.mid(2));
        }
    }
    return reply;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under `root` with its bytes and time, by relative path.
QMap<QString, QPair<QByteArray, QDateTime>> snapshot(const QString &root)
{
    QMap<QString, QPair<QByteArray, QDateTime>> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files.insert(QDir(root).relativeFilePath(info.filePath()),
            {fileBytes(info.filePath()), info.fileTime(QFileDevice::FileModificationTime)});
    }
    return files;
}

// --- The stored formats, read independently of the gauge's writers. ---

const QRegularExpression pointsHeader(QStringLiteral("^SerialId;([0-9]+)\\s*$"));
const QRegularExpression dateField(QStringLiteral("^([0-9]{2})\\.([0-9]{2})\\.([0-9]{2})$"));
const QRegularExpression timeField(QStringLiteral("^([0-9]{2}):([0-9]{2}):([0-9]{2})$"));
// Whole part, then an optional fraction of one or two digits.
const QRegularExpression millimetres(QStringLiteral("^([0-9]+)(?:\\.([0-9]{1,2}))?$"));
const QRegularExpression digitsField(QStringLiteral("^[0-9]+$"));

// Strips a UTF-8 BOM, splits on LF, drops the single empty piece after a final line end, and trims
// CR. "A\r\nB\r\n" gives ["A","B"]; empty input gives an empty list.
QList<QByteArray> textLines(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

// Two-digit years are taken as 2000 onward. A mismatch, or an impossible date such as month 13,
// gives an invalid time, which callers count as a problem.
QDateTime recordTime(const QString &date, const QString &time)
{
    const auto d = dateField.match(date);
    const auto t = timeField.match(time);
    if (!d.hasMatch() || !t.hasMatch())
        return {};
    return QDateTime(QDate(2000 + d.captured(1).toInt(), d.captured(2).toInt(), d.captured(3).toInt()),
        QTime(t.captured(1).toInt(), t.captured(2).toInt(), t.captured(3).toInt()));
}

// Hundredths from "12.34"; a one-digit fraction is tenths in points files, hundredths in B-scans.
int hundredths(const QRegularExpressionMatch &match, bool fractionIsHundredths)
{
    const QString fraction = match.captured(2);
    const int part = fraction.isEmpty() ? 0 : fraction.toInt() * (fraction.size() == 1 && !fractionIsHundredths ? 10 : 1);
    return match.captured(1).toInt() * 100 + part;
}

struct PointsCheck
{
    QString serial;
    int records = 0;
    QStringList problems;
};

// Expects a header "SerialId;digits", then one record per line as
// "date;time;mm;digits;digits;digits". Every line after the header counts as a record, even a
// malformed one.
PointsCheck checkPoints(const QByteArray &bytes)
{
    PointsCheck check;
    const QList<QByteArray> lines = textLines(bytes);
    const auto header = pointsHeader.match(QString::fromUtf8(lines.value(0)));
    if (!header.hasMatch())
        check.problems.append(QStringLiteral("header"));
    // With no header match this captures an empty serial.
    check.serial = header.captured(1);
    QDateTime previous;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        ++check.records;
        const QStringList fields = QString::fromUtf8(lines[i]).split(u';');
        const QDateTime when = recordTime(fields.value(0).trimmed(), fields.value(1).trimmed());
        const auto thickness = millimetres.match(fields.value(2).trimmed());
        const bool numbers = fields.size() >= 6 && digitsField.match(fields[3].trimmed()).hasMatch()
            && digitsField.match(fields[4].trimmed()).hasMatch() && digitsField.match(fields[5].trimmed()).hasMatch();
        // Malformed lines skip the range and order checks, and they do not update previous.
        if (!when.isValid() || !thickness.hasMatch() || !numbers) {
            check.problems.append(QStringLiteral("line %1").arg(i + 1));
            continue;
        }
        const int value = hundredths(thickness, false);
        const int speed = fields[3].toInt();
        const int mode = fields[4].toInt();
        const int probe = fields[5].toInt();
        // Bounds: thickness at most 5000 hundredths (50.00), speed 1000–10000, mode 0, 1 or 3,
        // probe 1–10.
        if (value > 5000 || speed < 1000 || speed > 10000 || !QList<int>{0, 1, 3}.contains(mode) || probe < 1 || probe > 10)
            check.problems.append(QStringLiteral("unrealistic line %1").arg(i + 1));
        // Equal times pass; only a step back is flagged.
        if (previous.isValid() && when < previous)
            check.problems.append(QStringLiteral("time goes back at line %1").arg(i + 1));
        previous = when;
    }
    return check;
}

struct AScanCheck
{
    quint32 serial = 0;
    QDateTime when;
    int thickness = 0;
    QList<int> echoDepths; // by marker 1, 2, …
    QStringList problems;
};

// Fixed layout: a 24-byte header plus 60 slots of 8 bytes each, so 24 + 480 = 504 bytes. Any other
// size stops the check at once.
AScanCheck checkAScan(const QByteArray &bytes)
{
    AScanCheck check;
    if (bytes.size() != 504) {
        check.problems.append(QStringLiteral("size %1").arg(bytes.size()));
        return check;
    }
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    // A fixed little-endian marker value at offset 0.
    if (qFromLittleEndian<quint32>(data) != 0xA5CA0001u)
        check.problems.append(QStringLiteral("marker"));
    check.serial = qFromLittleEndian<quint32>(data + 4);
    // Time bytes come at 8–10 and date bytes at 11–13, with the year counted from 2000.
    check.when = QDateTime(QDate(2000 + data[11], data[12], data[13]), QTime(data[8], data[9], data[10]));
    check.thickness = qFromLittleEndian<quint16>(data + 14);
    // Number of used slots, valid from 1 to 60.
    const int count = data[21];
    if (count > 60 || count == 0)
        check.problems.append(QStringLiteral("count %1").arg(count));
    if (qFromLittleEndian<quint16>(data + 16) < 1000 || data[20] > 60)
        check.problems.append(QStringLiteral("speed or threshold"));
    int lastDepth = -1;
    // The min keeps an over-large count from reading past byte 504; such a count has already been
    // flagged.
    for (int i = 0; i < std::min(count, 60); ++i) {
        // Slot i begins at 24 + 8·i: depth (u32), level (u16), then marker byte at 6. Byte 7 is
        // not read.
        const uchar *slot = data + 24 + 8 * i;
        const int depth = int(qFromLittleEndian<quint32>(slot));
        const int level = qFromLittleEndian<quint16>(slot + 4);
        const int marker = slot[6];
        // Depths must never decrease, and level must not exceed 80.
        if (depth < lastDepth || level > 80)
            check.problems.append(QStringLiteral("point %1").arg(i));
        lastDepth = depth;
        // Markers must run 1, 2, … in slot order. Markers 1 then 3 flag "echo 3 out of order", but
        // the depth is still recorded.
        if (marker > 0) {
            if (marker != check.echoDepths.size() + 1)
                check.problems.append(QStringLiteral("echo %1 out of order").arg(marker));
            check.echoDepths.append(depth);
        }
    }
    return check;
}

struct BScanCheck
{
    QString serial;
    QDateTime when;
    QList<int> values;
    bool legacy = false;
    QStringList problems;
};

// Expects a header "B-Scan;date;time;serial;digits;…" with at least 7 fields, then one value per
// line.
BScanCheck checkBScan(const QByteArray &bytes)
{
    BScanCheck check;
    const QList<QByteArray> lines = textLines(bytes);
    const QStringList header = QString::fromUtf8(lines.value(0)).split(u';');
    if (header.size() < 7 || header[0] != u"B-Scan" || !digitsField.match(header[4]).hasMatch())
        check.problems.append(QStringLiteral("header"));
    // A malformed date or time here is not flagged as a problem; it only leaves when invalid.
    check.when = recordTime(header.value(1), header.value(2));
    check.serial = header.value(3);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (line.isEmpty())
            continue;
        const auto value = millimetres.match(line);
        if (!value.hasMatch()) {
            check.problems.append(QStringLiteral("line %1").arg(i + 1));
            continue;
        }
        // A single fraction digit on any value marks the file as legacy.
        check.legacy = check.legacy || value.captured(2).size() == 1;
        check.values.append(hundredths(value, true));
    }
    return check;
}

} // namespace

// Each test gets a fresh folder, context and storage seeded with 1 by init(), so project and file
// names, record counts and scans are the same every run.
class TestVgsimStorage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeContext> m_context;
    // The storage is built on m_dir's path and keeps using the context for serial, time, state
    // flags and events.
    std::unique_ptr<SimStorage> m_storage;
    SimRequests m_requests;
    // Ids rise by one per call and restart at 1 in init().
    int m_nextId = 1;

    // Prefixes a fresh id, parses the line, runs the matching handler, and decodes what the
    // handler wrote. Only bytes written before the handler returns are seen.
    Reply call(const QString &line)
    {
        const int id = m_nextId++;
        const std::optional<SimRequest> request = SimRequest::parse(QString::number(id) + u' ' + line);
        const SimRequests::Handler *handler = request ? m_requests.find(request->command) : nullptr;
        // An unparsable line or unknown command yields a final "no handler for …", which no
        // expected answer matches.
        if (!handler)
            return {{}, QStringLiteral("no handler for ") + line, {}, {}, false, false};
        QByteArray wire;
        SimAnswer answer(id, [&](const QByteArray &bytes) { wire += bytes; });
        (*handler)(*request, answer);
        return readReply(wire, id);
    }

    QString path(const QString &relative) const { return m_dir->filePath(relative); }

    // Formats each project row as "name metr/a/b" plus " current". The root project has an empty
    // name, so its row starts with a space, e.g. " 1/1/0".
    QStringList projectRows()
    {
        QStringList rows;
        for (const auto &row : call(QStringLiteral("prj_list")).rows) {
            rows.append(QStringLiteral("%1 %2/%3/%4%5").arg(row.value(QStringLiteral("name")), row.value(QStringLiteral("metr")),
                row.value(QStringLiteral("a")), row.value(QStringLiteral("b")),
                row.value(QStringLiteral("current")) == u"1" ? QStringLiteral(" current") : QString()));
        }
        return rows;
    }

    // Reads a file the way the program does: chunk after chunk until eof.
    QByteArray readAll(const QString &prefix, int chunk, QStringList &problems)
    {
        QByteArray whole;
        // 10000 rounds bound the loop if eof never comes.
        for (int round = 0; round < 10000; ++round) {
            const Reply reply = call(QStringLiteral("%1 %2 %3").arg(prefix).arg(whole.size()).arg(chunk));
            // Stops at the first non-OK answer, missing block, checksum mismatch or stray line,
            // and returns what it has so far.
            if (!reply.final.startsWith(u"OK") || !reply.bin || !reply.binCrcMatches || reply.wrongId) {
                problems.append(QStringLiteral("at %1: %2").arg(whole.size()).arg(reply.final));
                return whole;
            }
            // An oversized block is reported but still kept, so the content comparison can go on.
            if (reply.bin->size() > chunk)
                problems.append(QStringLiteral("block of %1 over %2").arg(reply.bin->size()).arg(chunk));
            whole += *reply.bin;
            const bool eof = reply.fields.value(QStringLiteral("eof")) == u"1";
            // eof must be set exactly when the total so far equals the reported size.
            if (eof != (whole.size() == reply.fields.value(QStringLiteral("size")).toLongLong()))
                problems.append(QStringLiteral("eof %1 at %2").arg(eof).arg(whole.size()));
            // An empty block also ends the read, so a server that returns nothing cannot keep it
            // spinning until the cap.
            if (eof || reply.bin->isEmpty())
                return whole;
        }
        problems.append(QStringLiteral("never ends"));
        return whole;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_context = std::make_unique<FakeContext>();
        m_storage = std::make_unique<SimStorage>(m_dir->path(), *m_context);
        m_storage->seed(1);
        // Starting from an empty table means only the new storage's handlers are registered, with
        // a maximum chunk of 256.
        m_requests = SimRequests();
        m_storage->install(m_requests, 256);
        m_nextId = 1;
    }

    void seededProjects()
    {
        QCOMPARE(projectRows(), (QStringList{QStringLiteral(" 1/1/0"), QStringLiteral("0001 2/2/1"),
                                    QStringLiteral("Boiler 3 3/3/2 current"), QStringLiteral("Hull 2024 2/2/0"),
                                    QStringLiteral("Pipeline DN500 2/4/1"), QStringLiteral("Резервуар Р-12 2/1/1")}));
        // Seed 1 must use more than 1,000,000 bytes of the space.
        QVERIFY(m_storage->freeBytes() < m_storage->totalBytes() - 1000000);

        const Reply files = call(QStringLiteral("metr_list \"Boiler 3\""));
        QStringList rows;
        for (const auto &row : files.rows) {
            rows.append(row.value(QStringLiteral("name")) + u' ' + row.value(QStringLiteral("records"))
                + (row.value(QStringLiteral("active")) == u"1" ? QStringLiteral(" active") : QString()));
            // Each listed size must equal the file's size on disk.
            QCOMPARE(row.value(QStringLiteral("size")).toLongLong(), QFileInfo(path(QStringLiteral("Boiler 3/") + row.value(QStringLiteral("name")))).size());
        }
        QCOMPARE(rows, (QStringList{QStringLiteral("0001.csv 0"), QStringLiteral("Tube row A.csv 150"),
                           QStringLiteral("Tube row B.csv 1200 active")}));
        // A file made while the gauge's clock was not set.
        QCOMPARE(files.rows[0].value(QStringLiteral("mtime")), QStringLiteral("1980-01-01T00:00:00"));
        QVERIFY(QDateTime::fromString(files.rows[1].value(QStringLiteral("mtime")), Qt::ISODate).date().year() == 2024);
        // Hull 2024 has no B-scans, so the answer is a bare OK with no rows.
        QCOMPARE(call(QStringLiteral("scan_list \"Hull 2024\" b")).final, QStringLiteral("OK"));
    }

    // Files are sorted by their parent folder name: a-scan and b-scan folders hold scans, and
    // anything else must be a points .csv.
    void seededFilesFollowTheFormats()
    {
        int smallest = INT_MAX;
        int largest = 0;
        int legacy = 0;
        int withEchoes = 0;
        int withoutReading = 0;
        QDirIterator it(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const QString folder = info.dir().dirName();
            const QByteArray bytes = fileBytes(info.filePath());
            // Names start with yyMMddHHmmss. Qt reads two-digit years as 1900–1999, so adding 100
            // years turns "24" into 2024.
            const QDateTime nameTime = QDateTime::fromString(info.fileName().left(12), QStringLiteral("yyMMddHHmmss")).addYears(100);
            if (folder == u"a-scan") {
                const AScanCheck scan = checkAScan(bytes);
                QVERIFY2(scan.problems.isEmpty(), qPrintable(info.filePath() + QStringLiteral(": ") + scan.problems.join(u", ")));
                // A-scans store the serial as the number 1234; the text formats write "01234".
                QCOMPARE(scan.serial, 1234u);
                QCOMPARE(scan.when, nameTime);
                // A zero thickness means no reading, and then no echo may be marked.
                if (scan.thickness == 0) {
                    ++withoutReading;
                    QVERIFY(scan.echoDepths.isEmpty());
                } else {
                    ++withEchoes;
                    QVERIFY(scan.echoDepths.size() >= 2);
                    // The first echo must lie within 5 of the thickness, and the second within 10
                    // of twice it.
                    QVERIFY(qAbs(scan.echoDepths[0] - scan.thickness) <= 5);
                    QVERIFY(qAbs(scan.echoDepths[1] - 2 * scan.thickness) <= 10);
                }
            } else if (folder == u"b-scan") {
                const BScanCheck scan = checkBScan(bytes);
                QVERIFY2(scan.problems.isEmpty(), qPrintable(info.filePath() + QStringLiteral(": ") + scan.problems.join(u", ")));
                QCOMPARE(scan.serial, QStringLiteral("01234"));
                QCOMPARE(scan.when, nameTime);
                QVERIFY(scan.values.size() >= 100);
                QVERIFY(scan.values.contains(0));
                QVERIFY(std::all_of(scan.values.cbegin(), scan.values.cend(), [](int v) { return v >= 0 && v < 3000; }));
                legacy += scan.legacy;
                if (scan.legacy)
                    QCOMPARE(scan.when.date().year(), 2023);
            } else {
                QVERIFY(info.fileName().endsWith(u".csv"));
                const PointsCheck points = checkPoints(bytes);
                // Only the first five problems go into the message, to keep it short on large
                // files.
                QVERIFY2(points.problems.isEmpty(), qPrintable(info.filePath() + QStringLiteral(": ") + points.problems.mid(0, 5).join(u", ")));
                QCOMPARE(points.serial, QStringLiteral("01234"));
                // Empty points files do not count towards the smallest size.
                if (points.records > 0)
                    smallest = std::min(smallest, points.records);
                largest = std::max(largest, points.records);
            }
        }
        QVERIFY(smallest <= 5);
        QVERIFY(largest >= 20000);
        // Seed 1 yields exactly one legacy B-scan, and it is dated 2023.
        QCOMPARE(legacy, 1);
        QVERIFY(withEchoes >= 5);
        QVERIFY(withoutReading >= 1);
    }

    void seedIsRepeatable()
    {
        // Seeds a fresh storage in root and returns the snapshot, mtimes included, so
        // repeatability covers file times too.
        const auto seeded = [](quint32 seed, const QString &root) {
            FakeContext context;
            SimStorage(root, context).seed(seed);
            return snapshot(root);
        };
        QTemporaryDir a, b, c;
        const auto first = seeded(7, a.path());
        QCOMPARE(seeded(7, b.path()), first);
        QVERIFY(seeded(8, c.path()) != first);
        // A storage with projects is left as it is, and the first project becomes current.
        FakeContext context;
        SimStorage again(a.path(), context);
        QVERIFY(QDir(a.path()).rename(QStringLiteral("0001"), QStringLiteral("Aardvark")));
        again.seed(9);
        // Seed 9 on a storage that already has projects must not add or remove files.
        QCOMPARE(snapshot(a.path()).size(), first.size());
        QCOMPARE(again.currentProject(), QStringLiteral("Aardvark"));
        QCOMPARE(again.activeFile(), QStringLiteral("0002.csv"));
    }

    void answers_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("answer");
        // An empty string means no event is expected; events.value(0) gives exactly that when none
        // was sent.
        QTest::addColumn<QString>("event"); // the first event, if any

        // Each of these characters takes two bytes in UTF-8, so 32 of them make 64 bytes.
        const QString tooLong = QString(32, QChar(0x0416));
        QTest::newRow("numbered project") << "prj_create" << "OK name=0002" << "store op=add kind=prj prj=0002 name=0002";
        QTest::newRow("named project") << "prj_create \"New site\"" << "OK name=New site" << "store op=add kind=prj prj=New site name=New site";
        // Name clashes are checked without regard to case.
        QTest::newRow("project exists in other case") << "prj_create \"boiler 3\"" << "ERR exists boiler 3" << "";
        // A project may not take the name of a file in the root either, again ignoring case.
        QTest::newRow("project name taken by a file") << "prj_create 0001.CSV" << "ERR exists 0001.CSV" << "";
        QTest::newRow("reserved project") << "prj_create A-Scan" << "ERR bad_args reserved" << "";
        QTest::newRow("empty project name") << "prj_create \"\"" << "ERR bad_args empty" << "";
        QTest::newRow("bad character") << "prj_create a/b" << "ERR bad_args bad_char" << "";
        QTest::newRow("trailing dot") << "prj_create abc." << "ERR bad_args trailing" << "";
        QTest::newRow("64 bytes") << "prj_create " + tooLong << "ERR too_long" << "";
        QTest::newRow("rename project") << "prj_rename \"boiler 3\" \"Boiler 4\"" << "OK name=Boiler 4"
                                        << "store op=ren kind=prj prj=Boiler 4 name=Boiler 4 old=Boiler 3";
        QTest::newRow("rename project case") << "prj_rename \"Boiler 3\" \"BOILER 3\"" << "OK name=BOILER 3"
                                             << "store op=ren kind=prj prj=BOILER 3 name=BOILER 3 old=Boiler 3";
        QTest::newRow("rename root") << "prj_rename \"\" x" << "ERR bad_args root" << "";
        QTest::newRow("rename missing") << "prj_rename Missing x" << "ERR not_found Missing" << "";
        QTest::newRow("rename onto other") << "prj_rename 0001 \"hull 2024\"" << "ERR exists hull 2024" << "";
        QTest::newRow("delete project") << "prj_delete \"hull 2024\"" << "OK current=Boiler 3"
                                        << "store op=del kind=prj prj=Hull 2024 name=Hull 2024";
        QTest::newRow("delete root") << "prj_delete \"\"" << "ERR bad_args root" << "";
        QTest::newRow("select missing") << "prj_select Missing" << "ERR not_found Missing" << "";
        QTest::newRow("numbered points file") << "metr_create \"Boiler 3\"" << "OK name=0002.csv"
                                              << "store op=add kind=metr prj=Boiler 3 name=0002.csv";
        QTest::newRow("points file gets .csv") << "metr_create \"Boiler 3\" \"line 5\"" << "OK name=line 5.csv"
                                               << "store op=add kind=metr prj=Boiler 3 name=line 5.csv";
        // An empty project name means the root, which holds points files too.
        QTest::newRow("points file in root") << "metr_create \"\"" << "OK name=0002.csv" << "store op=add kind=metr prj= name=0002.csv";
        QTest::newRow("points file exists") << "metr_create \"Boiler 3\" \"tube row a\"" << "ERR exists tube row a.csv" << "";
        QTest::newRow("points file, no project") << "metr_create Missing" << "ERR not_found Missing" << "";
        QTest::newRow("rename points file") << "metr_rename \"Boiler 3\" \"tube row a.csv\" \"Row A\"" << "OK name=Row A.csv"
                                            << "store op=ren kind=metr prj=Boiler 3 name=Row A.csv old=Tube row A.csv";
        QTest::newRow("rename onto other file") << "metr_rename \"Boiler 3\" \"Tube row A.csv\" \"TUBE ROW B\""
                                                << "ERR exists TUBE ROW B.csv" << "";
        QTest::newRow("delete points file") << "metr_delete \"Boiler 3\" \"Tube row A.csv\"" << "OK active=Tube row B.csv"
                                            << "store op=del kind=metr prj=Boiler 3 name=Tube row A.csv";
        QTest::newRow("delete missing file") << "metr_delete \"Boiler 3\" nothing.csv" << "ERR not_found nothing.csv" << "";
        QTest::newRow("delete missing scan") << "scan_delete 0001 b 230614" << "ERR not_found 230614" << "";
        QTest::newRow("bad kind") << "scan_list 0001 c" << "ERR bad_args kind" << "";
        // metr_read also needs a length, so three arguments are too few.
        QTest::newRow("too few arguments") << "metr_read \"Boiler 3\" \"Tube row A.csv\" 0" << "ERR bad_args args" << "";
        // count must match the file's current 150 records; the error reports the actual count.
        QTest::newRow("record, stale count") << "metr_del_rec \"Boiler 3\" \"Tube row A.csv\" 3 count=149"
                                             << "ERR conflict count=150" << "";
        // Indexes start at 0, so 150 is one past the last of 150 records.
        QTest::newRow("record past the end") << "metr_del_rec \"Boiler 3\" \"Tube row A.csv\" 150 count=150"
                                             << "ERR not_found index=150" << "";
        QTest::newRow("record, index not a number") << "metr_del_rec \"Boiler 3\" \"Tube row A.csv\" x count=150"
                                                    << "ERR bad_args index" << "";
        QTest::newRow("record") << "metr_del_rec \"Boiler 3\" \"Tube row A.csv\" 3 count=150" << "OK records=149"
                                << "store op=del kind=metr prj=Boiler 3 name=Tube row A.csv rec=3";
        // Without count there is no staleness check.
        QTest::newRow("record without count") << "metr_del_rec \"Boiler 3\" \"Tube row A.csv\" 149" << "OK records=149"
                                              << "store op=del kind=metr prj=Boiler 3 name=Tube row A.csv rec=149";
        QTest::newRow("read missing scan") << "scan_read \"\" a x 0 256" << "ERR not_found x" << "";
    }

    // Besides the answer and first event, every ERR row must leave the disk exactly as it was.
    void answers()
    {
        QFETCH(QString, request);
        QFETCH(QString, answer);
        QFETCH(QString, event);
        const auto before = snapshot(m_dir->path());
        const Reply reply = call(request);
        QCOMPARE(reply.final, answer);
        QVERIFY(!reply.wrongId);
        QCOMPARE(m_context->events.value(0), event);
        if (answer.startsWith(u"ERR"))
            QCOMPARE(snapshot(m_dir->path()), before);
    }

    void changesReachTheDisk()
    {
        call(QStringLiteral("prj_create \"New site\""));
        // The project name matches without regard to case, and ".csv" is added to the file name.
        call(QStringLiteral("metr_create \"new SITE\" first"));
        // A new points file holds only the header line, ending in CRLF.
        QCOMPARE(fileBytes(path(QStringLiteral("New site/first.csv"))), QByteArray("SerialId;01234\r\n"));
        const Reply list = call(QStringLiteral("metr_list \"New site\""));
        QCOMPARE(list.rows.size(), 1);
        // The mtime comes from the context's fixed gauge time.
        QCOMPARE(list.rows[0].value(QStringLiteral("mtime")), QStringLiteral("2024-05-17T10:20:30"));
        QCOMPARE(list.rows[0].value(QStringLiteral("records")), QStringLiteral("0"));

        // Deleting a record removes exactly its line.
        const QString file = path(QStringLiteral("Boiler 3/Tube row A.csv"));
        QList<QByteArray> lines = fileBytes(file).split('\n');
        lines.removeAt(1 + 7);
        QCOMPARE(call(QStringLiteral("metr_del_rec \"Boiler 3\" \"Tube row A.csv\" 7 count=150")).final, QStringLiteral("OK records=149"));
        QCOMPARE(fileBytes(file), lines.join('\n'));

        call(QStringLiteral("scan_delete \"Boiler 3\" b \"") + QDir(path(QStringLiteral("Boiler 3/b-scan"))).entryList(QDir::Files).constFirst() + u'"');
        // Boiler 3 had two B-scans, so one remains.
        QCOMPARE(QDir(path(QStringLiteral("Boiler 3/b-scan"))).entryList(QDir::Files).size(), 1);
        call(QStringLiteral("prj_delete 0001"));
        // The project folder goes together with everything inside it.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("0001"))));
    }

    void gaugeSavedReadingMakesCountStale()
    {
        const QString list = QStringLiteral("metr_list \"Boiler 3\"");
        QCOMPARE(call(list).rows[2].value(QStringLiteral("records")), QStringLiteral("1200"));
        // Appends to the active file: 1234 hundredths is written as "12.34". The event's rec=1200
        // is the new record's zero-based index.
        QCOMPARE(m_storage->saveReading(1234, 5920, 0, 2), QStringLiteral("Tube row B.csv"));
        QCOMPARE(m_context->events, QStringList{QStringLiteral("store op=add kind=metr prj=Boiler 3 name=Tube row B.csv rec=1200")});
        QVERIFY(fileBytes(path(QStringLiteral("Boiler 3/Tube row B.csv"))).endsWith("24.05.17;10:20:30;12.34;5920;0;2\r\n"));
        // A count taken before the gauge saved is now stale, and the reply reports the new 1201.
        QCOMPARE(call(QStringLiteral("metr_del_rec \"Boiler 3\" \"Tube row B.csv\" 0 count=1200")).final,
            QStringLiteral("ERR conflict count=1201"));
        QCOMPARE(call(QStringLiteral("metr_del_rec \"Boiler 3\" \"Tube row B.csv\" 1200 count=1201")).final,
            QStringLiteral("OK records=1200"));
        m_context->msc = true;
        // With the drive exposed, the gauge does not save, and no file is named.
        QCOMPARE(m_storage->saveReading(1234, 5920, 0, 2), std::nullopt);
    }

    void chunkedRead_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("file");
        // maxChunk is the limit handed to install(); asked is the length each read requests.
        QTest::addColumn<int>("maxChunk");
        QTest::addColumn<int>("asked");
        QTest::newRow("points, chunk 256") << "metr_read \"Boiler 3\" \"tube row a.csv\"" << "Boiler 3/Tube row A.csv" << 256 << 256;
        QTest::newRow("points, asks more than maxchunk") << "metr_read \"Boiler 3\" \"Tube row A.csv\"" << "Boiler 3/Tube row A.csv" << 100 << 4096;
        // The first read returns an empty block with eof=1, since 0 equals the size 0.
        QTest::newRow("empty points file") << "metr_read \"Boiler 3\" 0001.csv" << "Boiler 3/0001.csv" << 256 << 256;
        QTest::newRow("root points file") << "metr_read \"\" 0001.csv" << "0001.csv" << 64 << 64;
        QTest::newRow("large points file") << "metr_read \"Pipeline DN500\" \"Section 2.csv\"" << "Pipeline DN500/Section 2.csv" << 4096 << 4096;
    }

    void chunkedRead()
    {
        QFETCH(QString, request);
        QFETCH(QString, file);
        QFETCH(int, maxChunk);
        QFETCH(int, asked);
        m_requests = SimRequests();
        // Handlers are reinstalled with this row's limit in place of the 256 from init().
        m_storage->install(m_requests, maxChunk);
        QStringList problems;
        const QByteArray read = readAll(request, asked, problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; ")));
        QCOMPARE(read, fileBytes(path(file)));
    }

    void scanReads()
    {
        const QString aScans = path(QStringLiteral("Pipeline DN500/a-scan"));
        const QString name = QDir(aScans).entryList(QDir::Files).constFirst();
        QStringList problems;
        // 504 bytes in chunks of 256: offsets 0 and 256, eof on the second.
        QCOMPARE(call(QStringLiteral("scan_read \"Pipeline DN500\" a %1 0 256").arg(name)).fields.value(QStringLiteral("eof")), QStringLiteral("0"));
        const Reply last = call(QStringLiteral("scan_read \"Pipeline DN500\" a %1 256 256").arg(name));
        // 504 − 256 = 248 bytes left for the second block.
        QCOMPARE(last.bin->size(), 248);
        QCOMPARE(last.fields.value(QStringLiteral("eof")), QStringLiteral("1"));
        QCOMPARE(last.fields.value(QStringLiteral("size")), QStringLiteral("504"));
        // Project and file names both match regardless of case here.
        QCOMPARE(readAll(QStringLiteral("scan_read \"pipeline dn500\" a ") + name.toUpper(), 256, problems), fileBytes(aScans + u'/' + name));

        const Reply atEnd = call(QStringLiteral("scan_read \"Pipeline DN500\" a %1 504 256").arg(name));
        // An offset equal to the size gives an empty block with eof, not an error.
        QCOMPARE(atEnd.bin, std::optional<QByteArray>(QByteArray()));
        QCOMPARE(atEnd.fields.value(QStringLiteral("eof")), QStringLiteral("1"));
        // One byte past the end is refused.
        QCOMPARE(call(QStringLiteral("scan_read \"Pipeline DN500\" a %1 505 256").arg(name)).final, QStringLiteral("ERR bad_args offset"));
        QCOMPARE(call(QStringLiteral("scan_read \"Pipeline DN500\" a %1 0 0").arg(name)).final, QStringLiteral("ERR bad_args length"));

        const QString bScans = path(QStringLiteral("0001/b-scan"));
        // The 0001 project's B-scan folder holds the legacy file.
        const QString legacy = QDir(bScans).entryList(QDir::Files).constFirst();
        const QByteArray bytes = readAll(QStringLiteral("scan_read 0001 b ") + legacy, 256, problems);
        QVERIFY(checkBScan(bytes).legacy);
        // problems is shared by both readAll calls above, so this covers each of them.
        QVERIFY(problems.isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("request");
        // true marks commands that would change storage.
        QTest::addColumn<bool>("change");
        QTest::newRow("prj_list") << "prj_list" << false;
        QTest::newRow("metr_list") << "metr_list \"Boiler 3\"" << false;
        QTest::newRow("scan_list") << "scan_list \"Boiler 3\" a" << false;
        QTest::newRow("metr_read") << "metr_read \"Boiler 3\" \"Tube row A.csv\" 0 256" << false;
        QTest::newRow("prj_select") << "prj_select 0001" << false;
        QTest::newRow("metr_select") << "metr_select 0001 0001.csv" << false;
        QTest::newRow("prj_create") << "prj_create" << true;
        QTest::newRow("prj_rename") << "prj_rename 0001 0009" << true;
        QTest::newRow("prj_delete") << "prj_delete 0001" << true;
        QTest::newRow("metr_create") << "metr_create 0001" << true;
        QTest::newRow("metr_rename") << "metr_rename 0001 0001.csv x" << true;
        QTest::newRow("metr_delete") << "metr_delete 0001 0001.csv" << true;
        QTest::newRow("metr_del_rec") << "metr_del_rec 0001 0001.csv 0 count=12" << true;
        // %scan is replaced in refusals() by the first A-scan name in the root.
        QTest::newRow("scan_delete") << "scan_delete \"\" a %scan" << true;
    }

    void refusals()
    {
        QFETCH(QString, request);
        QFETCH(bool, change);
        // With no A-scan in the root, value(0) gives an empty name.
        request.replace(QStringLiteral("%scan"), QDir(path(QStringLiteral("a-scan"))).entryList(QDir::Files).value(0));
        const auto before = snapshot(m_dir->path());
        m_context->msc = true;
        const Reply withDrive = call(request);
        // With the drive exposed, reading commands still succeed, while changing ones are denied.
        QCOMPARE(withDrive.final.startsWith(u"OK"), !change);
        if (change)
            QCOMPARE(withDrive.final, QStringLiteral("ERR denied msc"));
        QCOMPARE(snapshot(m_dir->path()), before);
        // The drive flag is cleared so the open memory screen is tested on its own; it refuses
        // every command.
        m_context->msc = false;
        m_context->memoryScreen = true;
        QCOMPARE(call(request).final, QStringLiteral("ERR busy ui"));
        QCOMPARE(snapshot(m_dir->path()), before);
        // Refused changes must send no events.
        if (change)
            QVERIFY(m_context->events.isEmpty());
    }

    void selection()
    {
        // Collects the names a project lists as active.
        const auto active = [this](const QString &project) {
            QStringList names;
            for (const auto &row : call(QStringLiteral("metr_list \"%1\"").arg(project)).rows) {
                if (row.value(QStringLiteral("active")) == u"1")
                    names.append(row.value(QStringLiteral("name")));
            }
            return names;
        };
        QCOMPARE(call(QStringLiteral("prj_select \"pipeline dn500\"")).final, QStringLiteral("OK name=Pipeline DN500 metr=Section 2.csv"));
        // Selecting the already current project again answers the same but sends no second event.
        QCOMPARE(call(QStringLiteral("prj_select \"Pipeline DN500\"")).final, QStringLiteral("OK name=Pipeline DN500 metr=Section 2.csv"));
        QCOMPARE(m_context->events, QStringList{QStringLiteral("sel prj=Pipeline DN500 metr=Section 2.csv")});
        QVERIFY(projectRows().contains(QStringLiteral("Pipeline DN500 2/4/1 current")));
        // After the switch, Boiler 3 lists no active file.
        QCOMPARE(active(QStringLiteral("Boiler 3")), QStringList());

        m_context->events.clear();
        QCOMPARE(call(QStringLiteral("metr_select \"Boiler 3\" \"tube row a.csv\"")).final, QStringLiteral("OK name=Boiler 3 metr=Tube row A.csv"));
        QCOMPARE(active(QStringLiteral("Boiler 3")), QStringList{QStringLiteral("Tube row A.csv")});
        call(QStringLiteral("metr_rename \"Boiler 3\" \"Tube row A.csv\" \"Row A\""));
        call(QStringLiteral("metr_delete \"Boiler 3\" \"Row A.csv\""));
        call(QStringLiteral("prj_rename \"Boiler 3\" Boiler"));
        call(QStringLiteral("prj_delete Boiler"));
        // Renaming the active file sends the store event and then a selection naming the new file.
        // Deleting it leaves no active file. Deleting the current project leaves the root current
        // with an empty name.
        QCOMPARE(m_context->events,
            (QStringList{QStringLiteral("sel prj=Boiler 3 metr=Tube row A.csv"),
                QStringLiteral("store op=ren kind=metr prj=Boiler 3 name=Row A.csv old=Tube row A.csv"),
                QStringLiteral("sel prj=Boiler 3 metr=Row A.csv"), QStringLiteral("store op=del kind=metr prj=Boiler 3 name=Row A.csv"),
                QStringLiteral("sel prj=Boiler 3 metr="), QStringLiteral("store op=ren kind=prj prj=Boiler name=Boiler old=Boiler 3"),
                QStringLiteral("sel prj=Boiler metr="), QStringLiteral("store op=del kind=prj prj=Boiler name=Boiler"),
                QStringLiteral("sel prj= metr=")}));

        // With no active file, the next saved reading starts a numbered file in the current project.
        m_context->events.clear();
        // The root already has 0001.csv, so the new numbered file is 0002.csv; the reading 0 is
        // written as 0.00.
        QCOMPARE(m_storage->saveReading(0, 5920, 0, 2), QStringLiteral("0002.csv"));
        QCOMPARE(fileBytes(path(QStringLiteral("0002.csv"))), QByteArray("SerialId;01234\r\n24.05.17;10:20:30;0.00;5920;0;2\r\n"));
        // The selection is the second event sent by the save.
        QCOMPARE(m_context->events.value(1), QStringLiteral("sel prj= metr=0002.csv"));
        // The root row now shows the added file as " 2/1/0 current".
        QCOMPARE(projectRows().value(0), QStringLiteral(" 2/1/0 current"));
    }

    void eraseAll()
    {
        const qint64 freeBefore = m_storage->freeBytes();
        m_storage->eraseAll();
        // Only the root remains, empty and current.
        QCOMPARE(projectRows(), QStringList{QStringLiteral(" 0/0/0 current")});
        QVERIFY(m_storage->freeBytes() > freeBefore);
        // After erasing, exactly 8192 bytes still count as used.
        QCOMPARE(m_storage->totalBytes() - m_storage->freeBytes(), qint64(2 * 4096));
        QCOMPARE(m_storage->currentProject(), QString());
        QCOMPARE(m_storage->activeFile(), QString());
    }
};

// There is no GUI, but the core application is still created for Qt's test run.
QTEST_GUILESS_MAIN(TestVgsimStorage)
#include "tst_vgsimstorage.moc"
