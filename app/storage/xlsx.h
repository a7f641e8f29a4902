// SPDX-License-Identifier: MIT
#pragma once

#include "cellvalue.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Cell types of a column; each fixes the cell style, the number format, the
// default width and which values are written as numbers.
enum class XlsxColumnType {
    Text,     // style 0, General, width 12; always text
    Int,      // style 2, format 1 (whole number), width 8
    Num1,     // style 3, "0.0", width 10
    Num2,     // style 4, "0.00", width 10
    Num3,     // style 5, "0.000", width 10
    Date,     // style 6, format 14, width 11; texts YYYY-MM-DD
    Time,     // style 7, format 21, width 10; texts H:MM[:SS]
    DateTime, // style 8, "yyyy-mm-dd hh:mm:ss.000", width 24; valid QDateTime, local time
};

struct XlsxColumn
{
    QString header;
    XlsxColumnType type = XlsxColumnType::Text;
    std::optional<double> width; // in character widths; absent: from the type and the header
};

struct XlsxSheet
{
    QString name; // wished name; cleaned and made unique when written
    QList<XlsxColumn> columns;
    QList<CellRow> rows; // one value per column, in column order
};

// The bytes of an XLSX workbook with one worksheet per sheet, in order: bold
// frozen header row, autofilter, typed cells, column widths; a sheet longer
// than a worksheet holds goes on in further ones (XlsxBook). Throws AppError
// "xlsx: no sheets" for an empty list.
QByteArray buildXlsx(const QList<XlsxSheet> &sheets);

// Pieces of the layout, also used by tests.
struct XlsxTypeInfo
{
    char style;          // cell style index, one digit
    double defaultWidth; // in character widths
    bool numeric;        // numbers are written as numbers
};
XlsxTypeInfo xlsxTypeInfo(XlsxColumnType type);
QByteArray xlsxColumnLetters(int index); // 0 → A, 25 → Z, 26 → AA, 702 → AAA
// The cleaned form of `wished`, made unique among the lower-case forms in `taken`, which it joins.
QString xlsxSheetName(const QString &wished, QSet<QString> &taken);
QStringList xlsxSheetNames(const QStringList &wished); // cleaned and unique, in order
double xlsxColumnWidth(const XlsxColumn &column);
std::optional<double> xlsxDateSerial(QStringView text);       // YYYY-MM-DD → days since 1899-12-30
std::optional<double> xlsxTimeSerial(QStringView text);       // H:MM[:SS] → fraction of a day
std::optional<double> xlsxDateTimeSerial(const QDateTime &dt); // local date and time of day
