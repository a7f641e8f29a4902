// SPDX-License-Identifier: MIT
#include "csvwriter.h"

QByteArray encodeCsv(const QList<CellRow> &rows)
{
    // The byte-order mark is the first character and is encoded along with the rest.
    QString text(QChar(0xFEFF));
    for (const CellRow &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += u';';
            const QString cell = row[i].toText();
            // Absent cells become empty fields, and a"b is written as "a""b".
            if (cell.contains(u'"') || cell.contains(u';') || cell.contains(u'\r') || cell.contains(u'\n')) {
                text += u'"';
                text += QString(cell).replace(u'"', QStringLiteral("\"\""));
                text += u'"';
            } else {
                text += cell;
            }
        }
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}
