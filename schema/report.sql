-- The report catalogue: one [Form] row per registered report form, one [DataArea] row per
-- report data entry and one [Queries] row of conditions per entry.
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
    [SingleArea]       TEXT COLLATE NOCASE,
    [WorkSheet]        TEXT COLLATE NOCASE,
    [TargetArea_from]  TEXT,
    [TargetArea_to]    TEXT,
    [DataFrom]         TEXT COLLATE NOCASE,
    [DataName]         TEXT COLLATE NOCASE,
    [FillDirection]    TEXT COLLATE NOCASE,
    [ParaX_ReadRefer]  TEXT COLLATE NOCASE,
    [ParaX_Sort]       TEXT COLLATE NOCASE,
    [ParaX_Name]       TEXT COLLATE NOCASE,
    [ParaX_from]       TEXT,
    [ParaX_to]         TEXT,
    [ParaY_ReadRefer]  TEXT COLLATE NOCASE,
    [ParaY_Sort]       TEXT COLLATE NOCASE,
    [ParaY_Name]       TEXT COLLATE NOCASE,
    [ParaY_from]       TEXT,
    [ParaY_to]         TEXT,
    [Query]            TEXT,
    [ParameterQuery]   TEXT,
    [DataFunction]     TEXT COLLATE NOCASE,
    [ParaX_Period]     TEXT COLLATE NOCASE,
    [ParaY_Period]     TEXT COLLATE NOCASE,
    [DateQuery_Data]   TEXT COLLATE NOCASE,
    [DateQuery_Period] TEXT COLLATE NOCASE
);

CREATE TABLE [Queries] (
    [FormID]          INTEGER,
    [DataNo]          INTEGER,
    [Cond_DataName1]  TEXT COLLATE NOCASE,
    [Cond_Equation1]  TEXT,
    [Cond_Value1]     TEXT,
    [Cond_DataName2]  TEXT COLLATE NOCASE,
    [Cond_Equation2]  TEXT,
    [Cond_Value2]     TEXT,
    [Cond_DataName3]  TEXT COLLATE NOCASE,
    [Cond_Equation3]  TEXT,
    [Cond_Value3]     TEXT,
    [Cond_DataName4]  TEXT COLLATE NOCASE,
    [Cond_Equation4]  TEXT,
    [Cond_Value4]     TEXT,
    [Cond_DataName5]  TEXT COLLATE NOCASE,
    [Cond_Equation5]  TEXT,
    [Cond_Value5]     TEXT,
    [Cond_DataName6]  TEXT COLLATE NOCASE,
    [Cond_Equation6]  TEXT,
    [Cond_Value6]     TEXT,
    [Cond_DataName7]  TEXT COLLATE NOCASE,
    [Cond_Equation7]  TEXT,
    [Cond_Value7]     TEXT
);

CREATE INDEX [Report_Form_FileName] ON [Form] ([FileName]);
CREATE INDEX [Report_DataArea_FormID] ON [DataArea] ([FormID], [DataNo]);
CREATE INDEX [Report_Queries_FormID] ON [Queries] ([FormID], [DataNo]);
