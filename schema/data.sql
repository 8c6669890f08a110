-- A datafile: the imports of one data form.
-- [ControlTable] holds one row per import, [Data] one row per imported non-empty cell.
-- [Date/Time] is "yyyy/mm/dd HH:mm:ss", so that it sorts as text.
-- [Data].[RegID] is numeric: readers join it with [ControlTable].[RegID].
-- Pages of 16 KB: an import adds its rows in one commit of megabytes, which larger pages write in
-- fewer, larger pieces (a third less time for the commit than with the default 4 KB).
PRAGMA page_size = 16384;

CREATE TABLE [ControlTable] (
    [RegID]     INTEGER PRIMARY KEY AUTOINCREMENT,
    [Date/Time] TEXT
);

CREATE TABLE [Data] (
    [FormID]       INTEGER,
    [RegID]        INTEGER,
    [DataName]     TEXT COLLATE NOCASE,
    [DataNo]       INTEGER,
    [Data]         TEXT COLLATE NOCASE,
    [Parameter_X1] TEXT COLLATE NOCASE,
    [Parameter_Y1] TEXT COLLATE NOCASE,
    [Parameter_X2] TEXT COLLATE NOCASE,
    [Parameter_Y2] TEXT COLLATE NOCASE,
    [Parameter_X3] TEXT COLLATE NOCASE,
    [Parameter_Y3] TEXT COLLATE NOCASE
);

-- Rows are found through their import: deletion by [RegID], reports by joining on [RegID]. An
-- index on [DataName] would cost an import about a third of its time.
CREATE INDEX [Data_RegID] ON [Data] ([RegID]);

-- Scratch tables of a report run. A run makes TEMP tables of the same names on its own
-- connection; these stay in the blank file so that every datafile has the full set.
CREATE TABLE [TempTable]  ([RegID] INTEGER);
CREATE TABLE [TempTableX] ([RegID] INTEGER);
CREATE TABLE [TempTableY] ([RegID] INTEGER);
