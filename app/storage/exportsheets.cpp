#include "exportsheets.h"

#include "bscan.h"
#include "csvwriter.h"
#include "format.h"
#include "localization.h"
#include "measurementtables.h"
#include "pointsfile.h"

namespace {

XlsxColumn numberColumn()
{
    return {translate(QStringLiteral("metr.col.n")), XlsxColumnType::Int, 7};
}

XlsxColumn thicknessColumn()
{
    return {translate(QStringLiteral("metr.col.thickness")) + QStringLiteral(", ") + translate(QStringLiteral("unit.mm")),
            XlsxColumnType::Num2, std::nullopt};
}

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

XlsxSheet pointsSheet(const QString &name, QByteArrayView bytes)
{
    XlsxSheet sheet;
    sheet.name = name;
    sheet.columns = {
        numberColumn(),
        {translate(QStringLiteral("metr.col.date")), XlsxColumnType::Date, std::nullopt},
        {translate(QStringLiteral("metr.col.time")), XlsxColumnType::Time, std::nullopt},
        thicknessColumn(),
        {translate(QStringLiteral("metr.col.speed")) + QStringLiteral(", ") + translate(QStringLiteral("unit.ms")),
         XlsxColumnType::Int, std::nullopt},
        {translate(QStringLiteral("metr.col.mode")), XlsxColumnType::Text, 9},
        {translate(QStringLiteral("metr.col.probe")), XlsxColumnType::Text, 22},
    };
    const PointsFile file = parsePoints(bytes);
    sheet.rows.reserve(file.records.size());
    for (const PointsRecord &record : file.records) {
        sheet.rows.append({record.index + 1, record.date, record.time, record.thickness / 100.0, record.speed,
                           modeText(record.modeRaw), probeTypeName(record.probe).value_or(QString::number(record.probe))});
    }
    return sheet;
}

XlsxSheet bscanSheet(const QString &name, QByteArrayView bytes)
{
    XlsxSheet sheet;
    sheet.name = name;
    sheet.columns = {numberColumn(), thicknessColumn()};
    const BScan scan = parseBScan(bytes);
    sheet.rows.reserve(scan.values.size());
    for (qsizetype i = 0; i < scan.values.size(); ++i)
        sheet.rows.append({i + 1, scan.values[i] / 100.0});
    return sheet;
}

XlsxSheet measurementSheet(const QString &kind, const QString &name, QByteArrayView bytes)
{
    return kind == QLatin1String("b") ? bscanSheet(name, bytes) : pointsSheet(name, bytes);
}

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
