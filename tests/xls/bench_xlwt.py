#!/usr/bin/env python3
"""The yardstick of scripts/bench-xls.sh: xlwt writing the cells that
bench_xls_write writes (header row on each sheet, 65535 data rows a sheet).
    bench_xlwt.py FILE [ROWS]"""
import datetime
import sys

import xlwt

HEADER = ["Id", "Name", "Category", "Amount", "Day", "Note", "Qty", "When", "Code", "Ratio"]
WIDTHS = [50, 120, 80, 80, 80, 120, 50, 130, 70, 80]
CATEGORIES = ["消防局", "分隊", "大隊", "安全檢查", "設備"]


def main(path, rows):
    book = xlwt.Workbook(encoding="utf-8")
    bold = xlwt.easyxf("font: bold on")
    day = xlwt.easyxf(num_format_str="yyyy/mm/dd")
    moment = xlwt.easyxf(num_format_str="yyyy/mm/dd hh:mm:ss")
    first_day = datetime.date(2020, 1, 1)
    first_moment = datetime.datetime(2026, 1, 1)
    sheet = None
    row = 65536
    sheets = 0
    for i in range(rows):
        if row >= 65536:
            sheets += 1
            sheet = book.add_sheet("Data" if sheets == 1 else "Data (%d)" % sheets)
            for c, caption in enumerate(HEADER):
                sheet.write(0, c, caption, bold)
                sheet.col(c).width = round(WIDTHS[c] * 256 / 7)
            row = 1
        sheet.write(row, 0, i)
        sheet.write(row, 1, "Name %d" % i)
        sheet.write(row, 2, CATEGORIES[i % 5])
        sheet.write(row, 3, i * 1.25 + 0.1)
        sheet.write(row, 4, first_day + datetime.timedelta(days=i % 2000), day)
        sheet.write(row, 5, "備註 %d" % (i % 1000))
        sheet.write(row, 6, i % 97)
        sheet.write(row, 7, first_moment + datetime.timedelta(seconds=i * 37), moment)
        sheet.write(row, 8, "C%05d" % (i % 50000))
        sheet.write(row, 9, i / 7.0)
        row += 1
    book.save(path)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 100000)
