#!/usr/bin/python3
"""Makes the large template of the table benchmark with openpyxl (write-only): a sheet "Data" of
ROWS rows, each a text and a styled date and time (the sheet XML that the save must stream), and a
small sheet "Report" that the run writes into.

usage: table_bench_template.py <form.xlsx> [rows]
"""
import datetime
import sys

import openpyxl
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Font


def main():
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    wb = openpyxl.Workbook(write_only=True)
    report = wb.create_sheet("Report")
    report.append(["Report", "Value"])
    data = wb.create_sheet("Data")
    start = datetime.datetime(2020, 1, 1, 6, 30, 15)
    bold = Font(bold=True)
    for row in range(1, rows + 1):
        label = WriteOnlyCell(data, value=f"Measurement point {row:07d} of plant")
        label.font = bold
        stamp = WriteOnlyCell(data, value=start + datetime.timedelta(seconds=37 * row))
        stamp.number_format = "yyyy/mm/dd hh:mm:ss"
        data.append([label, stamp])
    wb.save(path)


if __name__ == "__main__":
    main()
