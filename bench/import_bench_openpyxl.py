#!/usr/bin/python3
"""The import benchmark's yardstick: what a short script does for the same import. It reads the
benchmark workbook's data block B2:<last> with its label row 1 and label column A through openpyxl,
and inserts one import record and one row per non-empty cell into a datafile in one transaction.

usage: import_bench_openpyxl.py <workbook.xlsx> <datafile.mdb>
"""
import sqlite3
import sys

import openpyxl


def main():
    workbook_path, datafile = sys.argv[1], sys.argv[2]
    wb = openpyxl.load_workbook(workbook_path, read_only=True, data_only=True)
    sheet = wb["Data"]
    rows = sheet.iter_rows(values_only=True)
    x_labels = next(rows)
    records = []
    for values in rows:
        y_label = values[0]
        for column in range(1, len(values)):
            value = values[column]
            if value is not None:
                records.append((1, "Value", 1, str(value), str(x_labels[column]), str(y_label)))
    db = sqlite3.connect(datafile, isolation_level=None)
    db.execute("BEGIN IMMEDIATE")
    reg_id = db.execute("INSERT INTO [ControlTable] ([Date/Time]) VALUES ('2024/01/02 03:04:05')").lastrowid
    db.executemany(
        "INSERT INTO [Data] ([FormID], [RegID], [DataName], [DataNo], [Data], [Parameter_X1], [Parameter_Y1])"
        " VALUES (?1, " + str(reg_id) + ", ?2, ?3, ?4, ?5, ?6)", records)
    db.execute("COMMIT")
    db.close()


if __name__ == "__main__":
    main()
