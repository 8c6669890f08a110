#!/usr/bin/python3
"""Makes the report benchmark's report form with openpyxl: a sheet "Report" whose X labels
Item1..ItemCOLUMNS stand in B1 onwards and whose Y labels Day0001..DayROWS stand in A2 downwards,
the table between them empty.

usage: report_bench_make.py <form.xlsx> [rows] [columns]
"""
import sys

import openpyxl


def main():
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    columns = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    wb = openpyxl.Workbook(write_only=True)
    sheet = wb.create_sheet("Report")
    sheet.append(["Day / Item"] + [f"Item{column}" for column in range(1, columns + 1)])
    for row in range(1, rows + 1):
        sheet.append([f"Day{row:04d}"])
    wb.save(path)


if __name__ == "__main__":
    main()
