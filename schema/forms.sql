-- The data-form catalogue: one [Form] row per registration of a workbook file name and one
-- [DataArea] row per data area of that form.
-- Ids are never reused: an overwritten registration leaves [DataArea] rows behind under its old id.
-- Names and texts that are compared or sorted ignore case, as the file names they hold do.
-- [Date] is "yyyy/mm/dd" and [Time] "HH:mm:ss", so that both sort as text.
CREATE TABLE [Form] (
    [ID]       INTEGER PRIMARY KEY AUTOINCREMENT,
    [FileName] TEXT COLLATE NOCASE,
    [Date]     TEXT,
    [Time]     TEXT
);

CREATE TABLE [DataArea] (
    [FormID]           INTEGER,
    [DataNo]           INTEGER,
    [DataName]         TEXT COLLATE NOCASE,
    [DataArea_WS]      TEXT COLLATE NOCASE,
    [DataArea_from]    TEXT,
    [DataArea_to]      TEXT,
    [ParameterX1_Name] TEXT COLLATE NOCASE,
    [ParameterX1_from] TEXT,
    [ParameterX1_to]   TEXT,
    [ParameterY1_Name] TEXT COLLATE NOCASE,
    [ParameterY1_from] TEXT,
    [ParameterY1_to]   TEXT,
    [ParameterX2_Name] TEXT COLLATE NOCASE,
    [ParameterX2_from] TEXT,
    [ParameterX2_to]   TEXT,
    [ParameterY2_Name] TEXT COLLATE NOCASE,
    [ParameterY2_from] TEXT,
    [ParameterY2_to]   TEXT,
    [ParameterX3_Name] TEXT COLLATE NOCASE,
    [ParameterX3_from] TEXT,
    [ParameterX3_to]   TEXT,
    [ParameterY3_Name] TEXT COLLATE NOCASE,
    [ParameterY3_from] TEXT,
    [ParameterY3_to]   TEXT
);

CREATE INDEX [Form_FileName] ON [Form] ([FileName]);
CREATE INDEX [DataArea_FormID] ON [DataArea] ([FormID], [DataNo]);
