#!/usr/bin/env python3
"""Reads a workbook back with openpyxl (an independent reader) and prints it as JSON:
{"sheets": [{"name", "freeze", "autofilter", "charts", "widths": {"A": w},
             "cells": {"A1": [value, type, number_format]}}]}
Dates come as ISO text, type is openpyxl's data_type ("n", "s", "d", ...)."""
import datetime
import json
import sys

import openpyxl

wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": []}
for ws in wb.worksheets:
    sheet = {
        "name": ws.title,
        "freeze": ws.freeze_panes,
        "autofilter": ws.auto_filter.ref,
        "charts": len(ws._charts),
        "widths": {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth},
        "cells": {},
        "max_row": ws.max_row,
    }
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            v = c.value
            if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                v = v.isoformat()
            sheet["cells"][c.coordinate] = [v, c.data_type, c.number_format]
    out["sheets"].append(sheet)
json.dump(out, sys.stdout, ensure_ascii=False)
