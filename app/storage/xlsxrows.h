// SPDX-License-Identifier: MIT
#pragma once

#include "cellvalue.h"

// The rows of a sheet, handed to the workbook writer one at a time, so that a
// source may make each row when it is asked for rather than hold them all.
class XlsxRows
{
public:
    virtual ~XlsxRows() = default;

    virtual qint64 count() const = 0;
    // Row `index` (0-based): one value per column, in column order. Valid until the
    // next call. The writer asks for the rows in order, each once.
    virtual const CellRow &row(qint64 index) = 0;
};
