// SPDX-License-Identifier: MIT
#pragma once

#include "cellvalue.h"

#include <QByteArray>
#include <QList>

// CSV text of already formatted rows: cells joined by ";", a cell holding a
// double quote, ";", CR or LF enclosed in double quotes with inner quotes
// doubled, every row ended by CR LF; UTF-8 with a byte-order mark.
QByteArray encodeCsv(const QList<CellRow> &rows);

