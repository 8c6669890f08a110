#!/usr/bin/python3
"""Makes the benchmarks' workbook with openpyxl (the workbook read and the import benchmark): a
block of ROWS x COLUMNS numbers at B2, one label row (B1 onwards) above it and one label column
(A2 downwards) beside it.

usage: workbook_bench_make.py <workbook.xlsx> [rows] [columns]
Prints the size in bytes of the unpacked sheet XML.
"""
import sys
import zipfile

import openpyxl


def main():
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    columns = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    wb = openpyxl.Workbook(write_only=True)
    sheet = wb.create_sheet("Data")
    sheet.append([None] + [f"c{column}" for column in range(1, columns + 1)])
    for row in range(1, rows + 1):
        sheet.append([f"r{row}"] + [row * 1000 + column + 0.25 for column in range(1, columns + 1)])
    wb.save(path)
    with zipfile.ZipFile(path) as package:
        print(package.getinfo("xl/worksheets/sheet1.xml").file_size)


if __name__ == "__main__":
    main()
