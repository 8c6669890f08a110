#include "importer/WorkbookImport.h"

#include "importer/LabelTable.h"
#include "library/CellAddress.h"
#include "library/Datafile.h"
#include "library/FormsCatalogue.h"
#include "library/LibraryPaths.h"
#include "library/ValueText.h"
#include "platform/db/Database.h"
#include "platform/workbook/Workbook.h"

#include <QDebug>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace encoder {

const QString WorkbookImport::phase1Message = QStringLiteral(
    "An error occured while updating database. No change made on the database. Please try to encode same data again.");
const QString WorkbookImport::phase2Message = QStringLiteral(
    "An error occured while updating database. This may be occured someone is opening same database at the same "
    "time. No change made on the database. Please try to encode same data again.");

namespace {

// The user sees one of two fixed messages, chosen by the kind of failure: a workbook or datafile that
// cannot be opened and the writing of the import record show the first; reading the catalogue and the
// workbook's cells, and writing the cell records, the second. The real cause goes to standard error;
// a cause that the user can mend in the workbook (a text too long for a cell) is shown as well.
enum class Phase { One, Two };

class ImportFailure : public std::runtime_error {
public:
    ImportFailure(Phase phase, const std::string& cause, bool shownToUser = false)
        : std::runtime_error(cause), m_phase(phase), m_shownToUser(shownToUser)
    {
    }
    Phase phase() const { return m_phase; }
    bool shownToUser() const { return m_shownToUser; }

private:
    Phase m_phase;
    bool m_shownToUser;
};

// Runs one step of the import; any failure of it becomes a failure of `phase`.
template <typename Step> auto inPhase(Phase phase, Step&& step) -> decltype(step())
{
    try {
        return step();
    } catch (const ImportFailure&) {
        throw;
    } catch (const platform::CellTextTooLongError& error) {
        throw ImportFailure(phase, error.what(), true);
    } catch (const std::exception& error) {
        throw ImportFailure(phase, error.what());
    }
}

std::string quoted(const QString& text)
{
    return '"' + text.toStdString() + '"';
}

std::string cellText(std::int32_t columnCode, std::int32_t row)
{
    return library::cellAddressText(columnCode, row).toStdString();
}

// An X parameter is a row of labels above the data, a Y parameter a column beside it.
bool isXParameter(std::size_t index)
{
    return index % 2 == 0;
}

// One parameter's label block as read from the workbook.
struct LabelBlock {
    library::CellAddress first;
    library::CellAddress last;
    LabelTable table;
};

// The non-empty data cells of one data area, normalised, waiting to be written. A workbook may hold
// many of them, so they are kept compactly and as they are stored: their texts in UTF-8 back to back
// in one buffer, and for each parameter the area defines, the label of each cell. Labels point into
// the label tables, so an area is never moved once it is filled.
struct AreaCells {
    std::int64_t dataNo = 0;
    QByteArray dataName;
    std::array<std::optional<LabelBlock>, library::parameterCount> blocks;
    std::vector<std::size_t> defined; // the parameters with a label block
    std::string texts;
    std::vector<std::size_t> textEnds;     // where each cell's text ends in `texts`
    std::vector<const QByteArray*> labels; // defined.size() per cell; nullptr: the field stays Null

    std::size_t size() const { return textEnds.size(); }
    // The text of one cell, valid as long as the area is.
    QByteArray text(std::size_t cell) const
    {
        const std::size_t start = cell == 0 ? 0 : textEnds[cell - 1];
        return QByteArray::fromRawData(texts.data() + start, static_cast<qsizetype>(textEnds[cell] - start));
    }
    void addText(QStringView text)
    {
        const std::size_t start = texts.size();
        texts.resize(start + 3 * static_cast<std::size_t>(text.size())); // UTF-8 takes at most 3 bytes a QChar
        char* end = QStringEncoder(QStringEncoder::Utf8).appendToBuffer(texts.data() + start, text);
        texts.resize(static_cast<std::size_t>(end - texts.data()));
        textEnds.push_back(texts.size());
    }
};

QString present(const std::optional<QString>& field)
{
    return field.value_or(QString());
}

// Reads the cells of data areas from one workbook, in the order and with the labels that the
// definitions give.
class AreaReader {
public:
    explicit AreaReader(platform::Workbook& workbook) : m_workbook(workbook) {}

    void read(const library::DataArea& area, AreaCells& cells)
    {
        // DataNo, DataName and the worksheet are read without a test for Null; a Null one fails.
        if (!area.dataNo)
            throw ImportFailure(Phase::Two, "a data area of the data form has no DataNo");
        m_where = "data area " + std::to_string(*area.dataNo);
        if (!area.dataName)
            throw ImportFailure(Phase::Two, m_where + " has no DataName");
        m_where += ' ' + quoted(*area.dataName);
        if (!area.dataAreaWs)
            throw ImportFailure(Phase::Two, m_where + " has no worksheet (DataArea_WS)");
        cells.dataNo = *area.dataNo;
        cells.dataName = area.dataName->toUtf8();

        const std::string sheetName = area.dataAreaWs->toStdString();
        m_sheet = m_workbook.findSheet(sheetName);
        if (!m_sheet)
            throw ImportFailure(Phase::Two, m_where + ": the workbook " + m_workbook.path().string() +
                                                " has no worksheet " + quoted(*area.dataAreaWs));
        m_where += " on worksheet " + quoted(*area.dataAreaWs);

        for (std::size_t p = 0; p < library::parameterCount; ++p) {
            readLabels(p, area.parameters[p], cells.blocks[p]);
            if (cells.blocks[p])
                cells.defined.push_back(p);
        }

        const QString from = present(area.dataAreaFrom);
        if (from.isEmpty())
            return;
        const library::CellAddress first = parse(from, "DataArea_from");
        const QString to = present(area.dataAreaTo);
        const library::CellAddress last = to.isEmpty() ? first : parse(to, "DataArea_to");
        readData(first, last, cells);
    }

private:
    library::CellAddress parse(const QString& reference, const std::string& field) const
    {
        const std::optional<library::CellAddress> address = library::parseCellAddress(reference);
        if (!address)
            throw ImportFailure(Phase::Two, m_where + ": " + field + " " + quoted(reference) +
                                                " is not a cell reference of one or two letters and a row from 1 "
                                                "to 32767");
        return *address;
    }

    platform::Cell cell(std::int32_t columnCode, std::int32_t row) const { return m_sheet->cell(row, columnCode - 64); }

    template <typename Normalise>
    QString normalised(Normalise normalise, const platform::Cell& value, std::int32_t columnCode,
                       std::int32_t row) const
    {
        try {
            return normalise(value, m_workbook.date1904());
        } catch (const library::NormalisationError& error) {
            throw ImportFailure(Phase::Two, m_where + ", cell " + cellText(columnCode, row) + ": " + error.what());
        }
    }

    void readLabels(std::size_t p, const library::DataArea::ParameterFields& fields, std::optional<LabelBlock>& block)
    {
        const QString from = present(fields.from);
        if (from.isEmpty())
            return;
        const std::string name = std::string("Parameter") + library::parameterCode(p);
        const library::CellAddress first = parse(from, name + "_from");
        const QString to = present(fields.to);
        const library::CellAddress last = to.isEmpty() ? first : parse(to, name + "_to");
        block.emplace(LabelBlock{first, last, LabelTable(last.row, last.column)});
        // A cell beyond the sheet's used range is empty, and an empty label gives no label.
        const library::CellAddress end = withinUsedRange(last);
        for (std::int32_t c = first.column; c <= end.column; ++c) {
            for (std::int32_t r = first.row; r <= end.row; ++r)
                block->table.set(r, c, normalised(library::normaliseLabelValue, cell(c, r), c, r));
        }
    }

    // The last cell of a block, brought back inside the sheet's used range.
    library::CellAddress withinUsedRange(library::CellAddress last) const
    {
        return {std::min(last.column, m_sheet->lastColumn() + 64), std::min(last.row, m_sheet->lastRow())};
    }

    void readData(library::CellAddress first, library::CellAddress last, AreaCells& cells) const
    {
        // Cells beyond the sheet's used range are empty and are skipped anyway.
        const library::CellAddress end = withinUsedRange(last);
        // Room for every cell the area may hold, so that the lists never grow by copying.
        const auto columns = static_cast<std::size_t>(std::max(0, end.column - first.column + 1));
        const auto rows = static_cast<std::size_t>(std::max(0, end.row - first.row + 1));
        const std::size_t most = std::min(columns * rows, m_sheet->cellCount());
        cells.textEnds.reserve(cells.textEnds.size() + most);
        cells.labels.reserve(cells.labels.size() + most * cells.defined.size());
        for (std::int32_t c = first.column; c <= end.column; ++c) {
            for (std::int32_t r = first.row; r <= end.row; ++r) {
                const platform::Cell value = cell(c, r);
                if (value.isEmpty())
                    continue;
                const QString data = normalised(library::normaliseDataValue, value, c, r);
                if (data.isEmpty())
                    continue;
                cells.addText(data);
                for (const std::size_t p : cells.defined)
                    cells.labels.push_back(label(p, *cells.blocks[p], c, r));
            }
        }
    }

    // The label of the data cell at (c, r): an X block gives the cell on its first row in the data
    // cell's column, a Y block the cell in its first column on the data cell's row. Only those cells
    // give labels; a position inside the block's table that was not read gives none, and a position
    // outside the table fails the import.
    const QByteArray* label(std::size_t p, const LabelBlock& block, std::int32_t c, std::int32_t r) const
    {
        const std::int32_t row = isXParameter(p) ? block.first.row : r;
        const std::int32_t column = isXParameter(p) ? c : block.first.column;
        if (!block.table.contains(row, column))
            throw ImportFailure(Phase::Two, m_where + ": the data cell " + cellText(c, r) + " has its " +
                                                library::parameterCode(p) + " label at " + cellText(column, row) +
                                                ", outside the label block " +
                                                cellText(block.first.column, block.first.row) + ":" +
                                                cellText(block.last.column, block.last.row));
        const QByteArray* found = block.table.find(row, column);
        return found && !found->isEmpty() ? found : nullptr;
    }

    platform::Workbook& m_workbook;
    const platform::Sheet* m_sheet = nullptr;
    std::string m_where;
};

// The registration that an import fills: the newest [Form] row of the workbook's name.
struct Registration {
    std::int64_t formId = 0;
    QString fileName; // the catalogue's spelling, which names the datafile
    std::vector<library::DataArea> areas;
};

Registration findRegistration(const QString& strDataLocation, const QString& strImportFileName)
{
    const library::FormsCatalogue catalogue(strDataLocation);
    const std::optional<std::int64_t> formId = catalogue.newestRegistrationId(strImportFileName);
    if (!formId)
        throw ImportFailure(Phase::Two,
                            catalogue.file().string() + " registers no data form named " + quoted(strImportFileName));
    Registration registration{*formId, strImportFileName, {}};
    // File names match without regard to case; the datafile lies under the registered spelling.
    for (const library::FormRegistration& form : catalogue.forms()) {
        if (form.id == *formId && form.fileName)
            registration.fileName = *form.fileName;
    }
    registration.areas = catalogue.dataAreas(*formId);
    return registration;
}

} // namespace

WorkbookImport::WorkbookImport(QString strDataLocation, platform::Dialogs& dialogs, Progress progress)
    : m_strDataLocation(std::move(strDataLocation)), m_dialogs(dialogs), m_progress(std::move(progress))
{
}

void WorkbookImport::showProgress(int maximum, int value, bool visible)
{
    m_maximum = maximum;
    if (m_progress)
        m_progress(maximum, value, visible);
}

bool WorkbookImport::RWData(const QString& strFileName, const QString& strImportFileName, const QDateTime& dtImportTime)
{
    showProgress(10, 0, true);

    try {
        importWorkbook(strFileName, strImportFileName, dtImportTime);
    } catch (const ImportFailure& failure) {
        // The datafile's transaction is rolled back by now: nothing of the import is left.
        qWarning().noquote() << QStringLiteral("Import of %1 failed: %2").arg(strFileName, failure.what());
        QString message = failure.phase() == Phase::One ? phase1Message : phase2Message;
        if (failure.shownToUser())
            message += "\n\n" + QString::fromStdString(failure.what());
        m_dialogs.message(message, platform::Icon::Exclamation, platform::Buttons::Ok);
        showProgress(m_maximum, 0, false);
        return false;
    }
    showProgress(m_maximum, 0, false);
    return true;
}

void WorkbookImport::importWorkbook(const QString& strFileName, const QString& strImportFileName,
                                    const QDateTime& dtImportTime)
{
    const std::unique_ptr<platform::Workbook> workbook =
        inPhase(Phase::One, [&] { return platform::Workbook::open(library::toPath(strFileName)); });
    if (m_strDataLocation.isEmpty())
        throw ImportFailure(Phase::One, library::NoDataLocationError().what());

    const Registration registration =
        inPhase(Phase::Two, [&] { return findRegistration(m_strDataLocation, strImportFileName); });

    // The datafile must open before the workbook is read; it is never made by opening it.
    const std::optional<library::Datafile> datafile = inPhase(Phase::One, [&] {
        std::optional<library::Datafile> file(std::in_place, m_strDataLocation, registration.fileName);
        platform::Database probe(file->file());
        return file;
    });

    // Every cell is read and normalised before the datafile is written, so that its write lock is
    // held for the writes alone and report runs on other PCs are not kept waiting on the workbook.
    showProgress(static_cast<int>(registration.areas.size()), 0, true);
    std::deque<AreaCells> areas; // a deque never moves its elements, which the labels point into
    inPhase(Phase::Two, [&] {
        AreaReader reader(*workbook);
        for (const library::DataArea& area : registration.areas) {
            showProgress(m_maximum, static_cast<int>(areas.size()) + 1, true);
            reader.read(area, areas.emplace_back());
        }
    });

    std::optional<library::DatafileImport> import;
    inPhase(Phase::One, [&] { import.emplace(datafile->file(), dtImportTime); });
    inPhase(Phase::Two, [&] {
        library::DataCellRecord record;
        record.formId = registration.formId;
        for (const AreaCells& area : areas) {
            record.dataNo = area.dataNo;
            record.dataName = area.dataName;
            const std::size_t defined = area.defined.size();
            for (std::size_t cell = 0; cell < area.size(); ++cell) {
                record.data = area.text(cell);
                record.parameters.fill(QByteArray());
                for (std::size_t i = 0; i < defined; ++i) {
                    if (const QByteArray* label = area.labels[cell * defined + i])
                        record.parameters[area.defined[i]] = *label;
                }
                import->addCell(record);
            }
        }
        import->commit();
    });
}

} // namespace encoder
