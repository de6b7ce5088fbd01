#!/usr/bin/env python3
"""Reads a workbook back with openpyxl (an independent reader) and prints it as JSON:
{"properties": {"title", "subject", "keywords", "description"},
 "sheets": [{"name", "freeze", "autofilter", "charts", "widths": {"A": w},
             "cells": {"A1": [value, type, number_format]}}]}
Dates come as ISO text, type is openpyxl's data_type ("n", "s", "d", "f", ...); a text's
_xHHHH_ escapes are decoded as a spreadsheet program does.
A formula cell ("f", value the formula text) has two more elements: the result
stored in the file with it, and the result worked out here from the cells
(SUBTOTAL, IF, ROUND and arithmetic). With --hide 3,5 rows 3 and 5 of every
sheet count as hidden by a filter while working formulas out."""
import datetime
import decimal
import json
import re
import sys

import openpyxl
from openpyxl.utils.cell import range_boundaries

args = sys.argv[1:]
hidden = set()
if args and args[0] == "--hide":
    hidden = {int(r) for r in args[1].split(",") if r}
    args = args[2:]
path = args[0]

wb = openpyxl.load_workbook(path)
cached_wb = openpyxl.load_workbook(path, data_only=True)

XSTRING_ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")
TOKEN = re.compile(r"\s*(?:(\d+(?:\.\d*)?(?:[eE][-+]?\d+)?)|([A-Z]+\d+(?::[A-Z]+\d+)?)|([A-Z][A-Z0-9.]*)\(|(<>|<=|>=|[-+*/(),=<>]))")


class Formula:
    """Works a formula out over the values of its sheet."""

    def __init__(self, ws):
        self.ws = ws

    def value(self, ref):
        cell = self.ws[ref]
        if cell.data_type == "f":
            return Formula(self.ws).evaluate(cell.value)
        if cell.value is None or isinstance(cell.value, str):
            return 0.0
        return float(cell.value)

    def cells(self, ref):
        min_col, min_row, max_col, max_row = range_boundaries(ref)
        for row in range(min_row, max_row + 1):
            if row in hidden:
                continue
            for col in range(min_col, max_col + 1):
                yield self.ws.cell(row=row, column=col)

    def subtotal(self, code, ref):
        # Cells holding a SUBTOTAL are left out, as the spreadsheet does.
        cells = [c for c in self.cells(ref)
                 if not (c.data_type == "f" and "SUBTOTAL" in str(c.value))]
        code = int(code) % 100
        numbers = [float(c.value) for c in cells
                   if c.data_type != "f" and isinstance(c.value, (int, float))]
        if code == 9:
            return sum(numbers)
        if code == 1:
            if not numbers:
                raise ZeroDivisionError("#DIV/0!")
            return sum(numbers) / len(numbers)
        if code == 3:
            return float(sum(1 for c in cells if c.value not in (None, "")))
        raise ValueError("SUBTOTAL %d" % code)

    def evaluate(self, text):
        self.tokens = []
        pos = 0
        text = text.lstrip("=")
        while pos < len(text):
            m = TOKEN.match(text, pos)
            if not m:
                raise ValueError("cannot read formula %r at %d" % (text, pos))
            self.tokens.append(m.groups())
            pos = m.end()
        self.at = 0
        result = self.compare()
        if self.at != len(self.tokens):
            raise ValueError("trailing text in %r" % text)
        return result

    def peek(self):
        return self.tokens[self.at][3] if self.at < len(self.tokens) else None

    def take(self, op):
        if self.peek() != op:
            raise ValueError("expected %r" % op)
        self.at += 1

    def compare(self):
        left = self.add()
        op = self.peek()
        if op in ("=", "<>", "<", ">", "<=", ">="):
            self.at += 1
            right = self.add()
            return {"=": left == right, "<>": left != right, "<": left < right, ">": left > right,
                    "<=": left <= right, ">=": left >= right}[op]
        return left

    def add(self):
        v = self.mul()
        while self.peek() in ("+", "-"):
            op = self.peek()
            self.at += 1
            w = self.mul()
            v = v + w if op == "+" else v - w
        return v

    def mul(self):
        v = self.unary()
        while self.peek() in ("*", "/"):
            op = self.peek()
            self.at += 1
            w = self.unary()
            v = v * w if op == "*" else v / w
        return v

    def unary(self):
        if self.peek() == "-":
            self.at += 1
            return -self.unary()
        return self.primary()

    def arguments(self):
        """The argument texts' token spans, so IF works out one branch only."""
        spans, depth, start = [], 0, self.at
        while True:
            op = self.tokens[self.at][3]
            if self.tokens[self.at][2]:
                depth += 1
            elif op == "(":
                depth += 1
            elif op == ")" and depth == 0:
                spans.append((start, self.at))
                self.at += 1
                return spans
            elif op == ")":
                depth -= 1
            elif op == "," and depth == 0:
                spans.append((start, self.at))
                start = self.at + 1
            self.at += 1

    def span(self, s):
        saved, tokens = self.at, self.tokens
        self.tokens, self.at = tokens[s[0]:s[1]], 0
        try:
            return self.compare()
        finally:
            self.tokens, self.at = tokens, saved

    def primary(self):
        number, ref, func, op = self.tokens[self.at]
        self.at += 1
        if number:
            return float(number)
        if ref:
            if ":" in ref:
                return ref
            return self.value(ref)
        if op == "(":
            v = self.compare()
            self.take(")")
            return v
        if func:
            spans = self.arguments()
            if func == "IF":
                return self.span(spans[1]) if self.span(spans[0]) else self.span(spans[2])
            values = [self.span(s) for s in spans]
            if func == "SUBTOTAL":
                return self.subtotal(values[0], values[1])
            if func == "ROUND":
                q = decimal.Decimal(1).scaleb(-int(values[1]))
                return float(decimal.Decimal(repr(values[0])).quantize(q, rounding=decimal.ROUND_HALF_UP))
            raise ValueError("function %s" % func)
        raise ValueError("unexpected %r" % op)


out = {"properties": {"title": wb.properties.title, "subject": wb.properties.subject,
                      "keywords": wb.properties.keywords, "description": wb.properties.description},
       "sheets": []}
for ws in wb.worksheets:
    cached_ws = cached_wb[ws.title]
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
            elif c.data_type == "s" and isinstance(v, str):
                # A cell's _xHHHH_ escapes (how the format carries a character
                # XML cannot, "_x005F_" an underscore of the text) decoded, as a
                # spreadsheet program shows them; openpyxl leaves them as they are.
                v = XSTRING_ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), v)
            cell = [v, c.data_type, c.number_format]
            if c.data_type == "f":
                cell.append(cached_ws[c.coordinate].value)
                cell.append(Formula(ws).evaluate(v))
            sheet["cells"][c.coordinate] = cell
    out["sheets"].append(sheet)
json.dump(out, sys.stdout, ensure_ascii=False)
