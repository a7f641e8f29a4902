// SPDX-License-Identifier: MIT
#include "exportsheets.h"

#include "bscan.h"
#include "csvwriter.h"
#include "format.h"
#include "localization.h"
#include "measurementtables.h"
#include "pointsfile.h"
#include "xlsxbook.h"

#include <QHash>
#include <algorithm>

namespace {

// Shared first column of both sheet kinds, so points and B-scan exports number their rows under
// the same header and integer type.
XlsxColumn numberColumn()
{
    return {translate(QStringLiteral("metr.col.n")), XlsxColumnType::Int, 7};
}

XlsxColumn thicknessColumn()
{
    return {thicknessHeader(), XlsxColumnType::Num2, std::nullopt};
}

// Picks the CSV text by the column's type: numbers in Num1/Num2/Num3 columns get that many
// decimals (3.456 in a Num2 column gives "3.46" via formatFixed), text in a Date column goes
// through formatDate, and anything else, such as numbers in Int or Time columns, falls back to
// CellValue::toText.
QString csvText(XlsxColumnType type, const CellValue &value)
{
    if (value.kind() == CellValue::Kind::Number) {
        switch (type) {
        case XlsxColumnType::Num1:
            return formatFixed(value.number(), 1);
        case XlsxColumnType::Num2:
            return formatFixed(value.number(), 2);
        case XlsxColumnType::Num3:
            return formatFixed(value.number(), 3);
        default:
            break;
        }
    }
    if (value.kind() == CellValue::Kind::Text && type == XlsxColumnType::Date)
        return formatDate(value.text());
    return value.toText();
}

} // namespace

// Built from translations on every call, so an export made after a language switch gets the new
// header.
QString thicknessHeader()
{
    return translate(QStringLiteral("metr.col.thickness")) + QStringLiteral(", ") + translate(QStringLiteral("unit.mm"));
}

namespace {

// The order here must match the cells PointsRows::row fills, index 0 (number) through 6 (probe); a
// column added here also needs its cell there and a larger m_row size in the constructor.
QList<XlsxColumn> pointsColumns()
{
    return {
        numberColumn(),
        {translate(QStringLiteral("metr.col.date")), XlsxColumnType::Date, std::nullopt},
        {translate(QStringLiteral("metr.col.time")), XlsxColumnType::Time, std::nullopt},
        thicknessColumn(),
        {translate(QStringLiteral("metr.col.speed")) + QStringLiteral(", ") + translate(QStringLiteral("unit.ms")),
         XlsxColumnType::Int, std::nullopt},
        {translate(QStringLiteral("metr.col.mode")), XlsxColumnType::Text, 9},
        {translate(QStringLiteral("metr.col.probe")), XlsxColumnType::Text, 22},
    };
}

// Matches the two cells BScanRows::row fills.
QList<XlsxColumn> bscanColumns()
{
    return {numberColumn(), thicknessColumn()};
}

// The records of a points file as rows, read from the file as they are asked
// for, in order; a first reading that only checks the lines counts them. A mode's
// or probe's text is made once and shared by every row that shows it.
class PointsRows : public XlsxRows
{
public:
    // A separate counting reader walks the same bytes once, so count() is known before any row is
    // asked for; m_reader itself is advanced only by row().
    explicit PointsRows(QByteArrayView bytes)
        : m_reader(bytes)
        , m_row(7)
    {
        for (PointsReader counting(bytes, false); counting.nextRecord();)
            ++m_count;
    }

    qint64 count() const override { return m_count; }

    // Rows are asked for in order, each once.
    const CellRow &row(qint64) override
    {
        // The index argument is ignored: each call advances m_reader one record, so rows asked out
        // of order or twice come back wrong. m_row is reused, so the returned reference is
        // overwritten by the next call and callers must copy it first, as wholeSheet does by
        // appending.
        m_reader.nextRecord();
        const PointsRecord &record = m_reader.record();
        // Records are numbered from 0 in the file and from 1 in the sheet.
        m_row[0] = record.index + 1;
        m_row[1] = record.date;
        m_row[2] = record.time;
        // Thickness is stored in hundredths of a millimetre: 1005 becomes 10.05, matching the "mm"
        // in the header.
        m_row[3] = record.thickness / 100.0;
        m_row[4] = record.speed;
        m_row[5] = shared(m_modes, record.modeRaw, [](int raw) { return modeText(raw); });
        m_row[6] = shared(m_probes, record.probe,
                          [](int id) { return probeTypeName(id).value_or(QString::number(id)); });
        return m_row;
    }

private:
    // Formats make(key) only on a miss, so each distinct mode or probe id is turned into text once
    // per file. The returned reference points into the hash and is copied into m_row at once,
    // before a later insert can move the hash's storage.
    template<typename Make>
    static const QString &shared(QHash<int, QString> &texts, int key, Make make)
    {
        auto it = texts.find(key);
        if (it == texts.end())
            it = texts.insert(key, make(key));
        return *it;
    }

    PointsReader m_reader;
    qint64 m_count = 0;
    CellRow m_row;
    QHash<int, QString> m_modes;
    QHash<int, QString> m_probes;
};

// The values of a B-scan as rows, numbered from 1.
class BScanRows : public XlsxRows
{
public:
    // The whole B-scan is parsed up front, so unlike PointsRows its rows can be asked for in any
    // order.
    explicit BScanRows(QByteArrayView bytes)
        : m_scan(parseBScan(bytes))
        , m_row(2)
    {
    }

    qint64 count() const override { return m_scan.values.size(); }

    const CellRow &row(qint64 index) override
    {
        m_row[0] = index + 1;
        // Values are hundredths of a millimetre, as in points files: 250 becomes 2.5.
        m_row[1] = m_scan.values[qsizetype(index)] / 100.0;
        return m_row;
    }

private:
    BScan m_scan;
    CellRow m_row;
};

// Asks for rows 0, 1, 2, … in order, which PointsRows requires, and appends a copy of each because
// the row source reuses one CellRow.
XlsxSheet wholeSheet(const QString &name, const QList<XlsxColumn> &columns, XlsxRows &&rows)
{
    XlsxSheet sheet{name, columns, {}};
    sheet.rows.reserve(qsizetype(rows.count()));
    for (qint64 i = 0; i < rows.count(); ++i)
        sheet.rows.append(rows.row(i));
    return sheet;
}

// Any kind other than "b", "a" included, is exported as a points file.
bool isBScans(const QString &kind)
{
    return kind == QLatin1String("b");
}

} // namespace

XlsxSheet pointsSheet(const QString &name, QByteArrayView bytes)
{
    return wholeSheet(name, pointsColumns(), PointsRows(bytes));
}

XlsxSheet bscanSheet(const QString &name, QByteArrayView bytes)
{
    return wholeSheet(name, bscanColumns(), BScanRows(bytes));
}

XlsxSheet measurementSheet(const QString &kind, const QString &name, QByteArrayView bytes)
{
    return isBScans(kind) ? bscanSheet(name, bytes) : pointsSheet(name, bytes);
}

// No XlsxSheet is built here: the row source goes straight to the book, which pulls rows from it.
void addMeasurementSheet(XlsxBook &book, const QString &kind, const QString &name, QByteArrayView bytes)
{
    if (isBScans(kind)) {
        BScanRows rows(bytes);
        book.addSheet(name, bscanColumns(), rows);
    } else {
        PointsRows rows(bytes);
        book.addSheet(name, pointsColumns(), rows);
    }
}

// One sheet named `name`; finish() yields the workbook's bytes.
QByteArray measurementBook(const QString &kind, const QString &name, QByteArrayView bytes)
{
    XlsxBook book;
    addMeasurementSheet(book, kind, name, bytes);
    return book.finish();
}

// The header row comes first, then each row with every cell converted by the type of the column at
// the same index; columns.value(i) keeps a row with more cells than columns from reading out of
// range.
QByteArray sheetCsv(const XlsxSheet &sheet)
{
    QList<CellRow> rows;
    rows.reserve(sheet.rows.size() + 1);
    CellRow header;
    for (const XlsxColumn &column : sheet.columns)
        header.append(column.header);
    rows.append(std::move(header));
    for (const CellRow &row : sheet.rows) {
        CellRow line;
        line.reserve(row.size());
        for (qsizetype i = 0; i < row.size(); ++i)
            line.append(csvText(sheet.columns.value(i).type, row[i]));
        rows.append(std::move(line));
    }
    return encodeCsv(rows);
}
