#!/usr/bin/python3
"""The same read as the workbook read benchmark, by openpyxl: open the workbook and read the value
of every cell of the sheet "Data". Prints, per mode, the best of RUNS in seconds and the cell count:
    normal <seconds> <cells>
    read_only <seconds> <cells>
usage: workbook_bench_openpyxl.py <workbook.xlsx> [runs]
"""
import sys
import time

import openpyxl


def read(path, read_only):
    start = time.perf_counter()
    wb = openpyxl.load_workbook(path, read_only=read_only)
    sheet = wb["Data"]
    cells = 0
    total = 0.0
    for row in sheet.iter_rows(values_only=True):
        for value in row:
            cells += 1
            if isinstance(value, float):
                total += value
    wb.close()
    return time.perf_counter() - start, cells


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    for mode, read_only in (("normal", False), ("read_only", True)):
        best = None
        for _ in range(runs):
            seconds, cells = read(path, read_only)
            best = seconds if best is None else min(best, seconds)
        print(mode, f"{best:.6f}", cells)


if __name__ == "__main__":
    main()
