#!/usr/bin/python3
"""The report benchmark's yardstick: what a short script does for the same report. It opens the
report form with openpyxl, reads the sums of the data name Value per X1 and Y1 label with one
grouped sqlite3 query, writes each sum into the crossing of its labels and saves the workbook.
Writes the query time and the workbook time (open, write and save), in seconds, into <timings>.

usage: report_bench_openpyxl.py <form.xlsx> <datafile.mdb> <output.xlsx> <timings>
"""
import sqlite3
import sys
import time

import openpyxl


def main():
    form, datafile, output, timings = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    started = time.perf_counter()
    wb = openpyxl.load_workbook(form)
    sheet = wb["Report"]
    columns = {}
    for cell in sheet[1][1:]:
        if cell.value is not None:
            columns[str(cell.value)] = cell.column
    rows = {}
    for (cell,) in sheet.iter_rows(min_row=2, max_col=1):
        if cell.value is not None:
            rows[str(cell.value)] = cell.row
    opened = time.perf_counter()

    db = sqlite3.connect("file:" + datafile + "?mode=ro", uri=True)
    sums = db.execute(
        "SELECT d.[Parameter_X1], d.[Parameter_Y1], SUM(CAST(d.[Data] AS REAL)) FROM [Data] AS d"
        " JOIN [ControlTable] AS c ON d.[RegID] = c.[RegID]"
        " WHERE d.[DataName] = 'Value' GROUP BY d.[Parameter_X1], d.[Parameter_Y1]").fetchall()
    db.close()
    queried = time.perf_counter()

    for x, y, total in sums:
        if x in columns and y in rows:
            sheet.cell(row=rows[y], column=columns[x], value=total)
    wb.save(output)
    saved = time.perf_counter()
    with open(timings, "w") as out:
        out.write(f"{queried - opened:.6f} {(opened - started) + (saved - queried):.6f}\n")


if __name__ == "__main__":
    main()
