#!/usr/bin/env python3
"""Dumps an xls file as JSON through xlrd: per sheet its name, the row and
column counts of its DIMENSIONS record, its column widths and every cell with
kind, value, number format and boldness."""
import json
import sys

import xlrd

KINDS = {
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_DATE: "date",
    xlrd.XL_CELL_BOOLEAN: "bool",
    xlrd.XL_CELL_ERROR: "error",
    xlrd.XL_CELL_BLANK: "blank",
}


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        cells = []
        for r in range(sheet.nrows):
            for c, cell in enumerate(sheet.row(r)):
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                fmt = book.format_map[xf.format_key].format_str if xf.format_key in book.format_map else ""
                value = cell.value
                if cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    value = bool(value)
                cells.append([r, c, KINDS[cell.ctype], value, fmt, font.weight == 700])
        sheets.append({
            "name": sheet.name,
            "rows": sheet._dimnrows,
            "cols": sheet._dimncols,
            "widths": {str(c): info.width for c, info in sheet.colinfo_map.items()},
            "cells": cells,
        })
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
