#!/usr/bin/env python3
"""The yardstick of scripts/bench-grid.sh: xlwt writing the cells that
velmora-export writes for the same query through the grid: a bold header row
on each sheet, 65535 data rows a sheet, every cell the text the grid shows
(numbers as Python prints them, dates as yyyy/mm/dd).
    bench_grid_xlwt.py DB QUERY OUT"""
import sqlite3
import sys

import xlwt


def text(value, is_date):
    if value is None:
        return ""
    if is_date:
        return value.replace("-", "/")
    if isinstance(value, float):
        return repr(value) if value != int(value) else str(int(value))
    return str(value)


def main(db, query, path):
    rows = sqlite3.connect(db).execute(query)
    header = [d[0] for d in rows.description]
    dates = [name == "day" for name in header]
    book = xlwt.Workbook(encoding="utf-8")
    bold = xlwt.easyxf("font: bold on")
    sheet = None
    row = 65536
    sheets = 0
    for record in rows:
        if row >= 65536:
            sheets += 1
            sheet = book.add_sheet("Sheet" if sheets == 1 else "Sheet (%d)" % sheets)
            for c, caption in enumerate(header):
                sheet.write(0, c, caption, bold)
            row = 1
        for c, value in enumerate(record):
            sheet.write(row, c, text(value, dates[c]))
        row += 1
    book.save(path)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
