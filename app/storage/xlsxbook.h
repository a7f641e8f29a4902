// SPDX-License-Identifier: MIT
#pragma once

#include "xlsx.h"
#include "xlsxrows.h"
#include "zipwriter.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

// Rows a worksheet holds, the header row included.
inline constexpr qint64 kXlsxMaxRows = 1048576;

// An XLSX workbook written sheet by sheet: each sheet is compressed into the
// archive as it is added and then forgotten, so memory does not grow with the
// sheets' rows; with an output, neither does it with their number. The layout is
// that of buildXlsx.
class XlsxBook
{
public:
    // `maxRows`: rows per worksheet, the header included. A sheet with more data
    // rows goes on in further worksheets, each with its own header, named as a
    // duplicate of the sheet would be ("name (2)", …). `output`: where the archive
    // goes as it is made (see ZipWriter); without it finish() answers it.
    explicit XlsxBook(qint64 maxRows = kXlsxMaxRows, ZipOutput output = {});

    void addSheet(const QString &name, const QList<XlsxColumn> &columns, XlsxRows &rows);
    void addSheet(const XlsxSheet &sheet);

    // The workbook's bytes, or nothing when they went to the output; the book is
    // spent. Throws AppError "xlsx: no sheets" when nothing was added.
    QByteArray finish();

private:
    struct Written
    {
        QString name; // cleaned and unique
        int lastColumn;
        qint64 rows;
    };

    void writePackageParts();
    void writeWorkbookParts();

    ZipWriter m_zip;
    QList<Written> m_written;
    QSet<QString> m_taken;
    qint64 m_maxRows;
};
