// SPDX-License-Identifier: MIT
#pragma once

#include "formatbytes.h"
#include "measurementtables.h"
#include "parsewarning.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

// One measurement line of a points file.
struct PointsRecord
{
    Q_GADGET
    Q_PROPERTY(qint64 index MEMBER index)
    Q_PROPERTY(qint64 line MEMBER line)
    Q_PROPERTY(QString date MEMBER date)
    Q_PROPERTY(QString time MEMBER time)
    Q_PROPERTY(int thickness MEMBER thickness)
    Q_PROPERTY(int speed MEMBER speed)
    Q_PROPERTY(int modeRaw MEMBER modeRaw)
    Q_PROPERTY(QString mode READ modeKey)
    Q_PROPERTY(int probe MEMBER probe)

public:
    qint64 index = 0; // 0-based among all lines after the header, bad ones included
    qint64 line = 0;  // 1-based line number in the file; the header is line 1
    QString date;     // 20YY-MM-DD
    QString time;     // hh:mm:ss
    int thickness = 0; // hundredths of a millimetre; 0 is a reading without a value
    int speed = 0;     // m/s
    int modeRaw = 0;
    ModeKind mode = ModeKind::Unknown;
    int probe = 0; // probe type id

    QString modeKey() const { return modeKindKey(mode); }
    friend bool operator==(const PointsRecord &, const PointsRecord &) = default;
};

// A parsed points file.
struct PointsFile
{
    Q_GADGET
    Q_PROPERTY(QVariant serialId READ serialIdValue)
    Q_PROPERTY(qint64 recordCount MEMBER recordCount)
    Q_PROPERTY(QVariantList records READ recordList)
    Q_PROPERTY(QVariantList warnings READ warningList)

public:
    std::optional<QString> serialId; // digits of the header; absent when the header is bad
    qint64 recordCount = 0;          // lines after the header, good and bad alike
    QList<PointsRecord> records;     // the lines that parsed, in file order
    QList<ParseWarning> warnings;    // one per line that did not parse

    QVariant serialIdValue() const { return serialId ? QVariant(*serialId) : QVariant(); }
    QVariantList recordList() const;
    QVariantList warningList() const;
    friend bool operator==(const PointsFile &, const PointsFile &) = default;
};

// Receives a points file as it is read, without holding it whole: the header's
// serial id first, then each line after it, in file order, as a record or a warning.
class PointsVisitor
{
public:
    virtual ~PointsVisitor() = default;
    // Absent when the header is bad (its warning follows) or the file is empty.
    virtual void header(const std::optional<QString> &serialId) = 0;
    virtual void record(const PointsRecord &record) = 0;
    virtual void warning(const ParseWarning &warning) = 0;
    // False when only the warnings matter: records are then checked, not built.
    virtual bool wantsRecords() const { return true; }
    // False when records need no date and time texts.
    virtual bool wantsTexts() const { return true; }
};

// Reads the lines of a points file one at a time, as they are asked for.
class PointsReader
{
public:
    enum class Line { Record, Bad, End };

    // `texts`: whether records get their date and time; without, they are only checked.
    explicit PointsReader(QByteArrayView bytes, bool texts = true);

    // Nothing but a byte order mark, if that.
    bool isEmpty() const { return m_empty; }
    // The header's digits; absent when the header is bad or the file empty.
    const std::optional<QString> &serialId() const { return m_serialId; }
    QByteArrayView headerLine() const { return m_header; }

    // Reads the next line after the header: a record (record() holds it), a bad
    // line (line() holds its text), or the end.
    Line next();
    // Reads on to the next record, past bad lines; false at the end.
    bool nextRecord();
    const PointsRecord &record() const { return m_record; }
    QByteArrayView line() const { return m_line; }
    // Lines read after the header.
    qint64 position() const { return m_position; }

private:
    // The last date read: records of one day share its text instead of allocating their own.
    struct DateCache
    {
        char bytes[8] = {};
        QString text;
    };

    formatbytes::LineReader m_lines;
    bool m_texts;
    bool m_empty;
    QByteArrayView m_header;
    std::optional<QString> m_serialId;
    QByteArrayView m_line;
    qint64 m_position = 0;
    PointsRecord m_record;
    DateCache m_dates;

    bool readRecord();
};

// Reads a points file into `visitor`; never fails. Answers the recordCount.
qint64 readPoints(QByteArrayView bytes, PointsVisitor &visitor);

// Reads a points file; never fails: unreadable lines become warnings.
PointsFile parsePoints(QByteArrayView bytes);
PointsFile parsePoints(const QString &text);
// parsePoints with records that carry no date and time texts, for what needs only
// their values (a chart): less memory and time on large files.
PointsFile parsePointValues(QByteArrayView bytes);
inline PointsFile parsePoints(const QByteArray &bytes)
{
    return parsePoints(QByteArrayView(bytes));
}

// recordCount of parsePoints on the same bytes, without decoding them.
qint64 countRecords(QByteArrayView bytes);

// The file without the line of the record with that index, every other byte
// unchanged. Throws RangeError ("record 7 not found") for an index that has no line.
QByteArray removeRecord(QByteArrayView bytes, qint64 index);

// A new points file: the header line alone, ended with CR LF.
QByteArray newPointsFile(const QString &serialId);

Q_DECLARE_METATYPE(PointsRecord)
Q_DECLARE_METATYPE(PointsFile)
