# SPDX-License-Identifier: MIT
"""Prints what a spreadsheet reader sees in a workbook, as JSON: per sheet its
title, frozen pane, autofilter, column widths and every cell with its type,
value, number format and boldness."""
import datetime
import json
import sys

import openpyxl


def shown(value):
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return value.isoformat()
    if isinstance(value, float):
        return repr(value)
    return value


book = openpyxl.load_workbook(sys.argv[1])
sheets = []
for ws in book.worksheets:
    cells = []
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            cells.append({"ref": c.coordinate, "type": c.data_type, "value": shown(c.value),
                          "format": c.number_format, "bold": bool(c.font.b)})
    sheets.append({
        "title": ws.title,
        "freeze": ws.freeze_panes,
        "filter": ws.auto_filter.ref,
        "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
        "maxRow": ws.max_row,
        "cells": cells,
    })
json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)
