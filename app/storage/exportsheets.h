// SPDX-License-Identifier: MIT
#pragma once

#include "xlsx.h"

class XlsxBook;

#include <QByteArrayView>
#include <QString>

// "Thickness, mm" in the interface language of the moment.
QString thicknessHeader();

// The sheet of a points file: the records the parser accepted, in file order,
// with headers in the interface language of the moment.
XlsxSheet pointsSheet(const QString &name, QByteArrayView bytes);

// The sheet of a B-scan: every value, zeros included, numbered from 1.
XlsxSheet bscanSheet(const QString &name, QByteArrayView bytes);

// The sheet of a file of the section `kind`: bscanSheet for "b", else pointsSheet.
XlsxSheet measurementSheet(const QString &kind, const QString &name, QByteArrayView bytes);

// Adds measurementSheet's sheet to `book`, its rows made from the parsed file as
// they are written, so that they are never all held at once.
void addMeasurementSheet(XlsxBook &book, const QString &kind, const QString &name, QByteArrayView bytes);

// The workbook of one file: addMeasurementSheet into a book of its own.
QByteArray measurementBook(const QString &kind, const QString &name, QByteArrayView bytes);

// CSV text of a sheet: its headers, then every row with numbers and dates in the
// interface language (decimal comma where the language has one).
QByteArray sheetCsv(const XlsxSheet &sheet);
