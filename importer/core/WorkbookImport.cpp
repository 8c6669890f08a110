#include "importer/core/WorkbookImport.h"

#include "importer/core/ArchiveCopy.h"

#include "importer/core/LabelTable.h"
#include "importer/core/ProgramName.h"
#include "library/CellAddress.h"
#include "library/Datafile.h"
#include "library/FormsCatalogue.h"
#include "library/LibraryPaths.h"
#include "library/ValueText.h"
#include "platform/db/Database.h"
#include "platform/os/Diagnostic.h"
#include "platform/workbook/Workbook.h"

#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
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
// workbook's cells, and writing the cell records, the second. The real cause goes to standard error.
// A cause that the import knows (a definition it cannot follow, a workbook it cannot read, a text
// too long for a cell) is shown as well; a database's own failure is what the fixed message tells.
enum class Phase { One, Two };

class ImportFailure : public std::runtime_error {
public:
    ImportFailure(Phase phase, const std::string& cause, bool shownToUser = true)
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
    } catch (const platform::WorkbookError& error) {
        throw ImportFailure(phase, error.what());
    } catch (const std::exception& error) {
        throw ImportFailure(phase, error.what(), false);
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

// What the records of one data area point to: its data name and its label blocks, in UTF-8. They
// stay until the import is written.
struct AreaTexts {
    QByteArray dataName;
    std::array<std::optional<LabelBlock>, library::parameterCount> blocks;
};

// Writes an import's cell records on a thread of its own while the cells after them are read: the
// records pass in batches through a short queue, in the order they were read. The import must not
// be touched elsewhere until finish() has returned or the writer is gone.
class CellWriter {
public:
    // Records whose data texts lie in the batch's own buffer and whose labels lie in the label
    // tables, so that handing a batch over copies and counts nothing.
    struct Batch {
        std::vector<library::DataCellRecord> records;
        std::unique_ptr<char[]> texts; // does not move when the batch does
    };
    static constexpr std::size_t batchSize = 4096;

    explicit CellWriter(library::DatafileImport& import) : m_import(import), m_thread([this] { run(); }) {}
    CellWriter(const CellWriter&) = delete;
    CellWriter& operator=(const CellWriter&) = delete;
    // Without finish(), what is queued is dropped; a batch being written is finished first.
    ~CellWriter()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Queues a batch, waiting while the queue is full. Throws what the writing has thrown.
    void push(Batch batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_batches.size() < maximumQueued || m_error; });
        if (m_error)
            std::rethrow_exception(m_error);
        m_batches.push_back(std::move(batch));
        lock.unlock();
        m_changed.notify_all();
    }

    // Waits until every queued record is written. Throws what the writing has thrown.
    void finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
        m_thread.join();
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    // Enough to keep the writer busy, few enough to hold memory to a few megabytes.
    static constexpr std::size_t maximumQueued = 4;

    void run()
    {
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_cancelled || m_closed || !m_batches.empty(); });
                if (m_cancelled || m_batches.empty())
                    return;
                batch = std::move(m_batches.front());
                m_batches.pop_front();
            }
            m_changed.notify_all();
            try {
                // The import holds records until it has a statement's worth: texts stay till the commit.
                m_texts.push_back(std::move(batch.texts));
                m_import.addCells(batch.records);
            } catch (...) {
                {
                    const std::lock_guard lock(m_mutex);
                    m_error = std::current_exception();
                }
                m_changed.notify_all();
                return;
            }
        }
    }

    library::DatafileImport& m_import;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches;
    bool m_closed = false;
    bool m_cancelled = false;
    std::exception_ptr m_error;
    std::vector<std::unique_ptr<char[]>> m_texts; // of the batches written
    std::thread m_thread;                         // last: it starts once the rest is made
};

// The UTF-8 texts of a batch's records, back to back in one buffer that the batch takes along. The
// records view their texts in place, so the buffer never moves: when a text does not fit, the batch
// is handed over as it is and the next one gets a new buffer.
class BatchTexts {
public:
    bool fits(QStringView text) const { return m_size + mostBytes(text) <= m_capacity; }
    // The text's bytes, as a view into the buffer; the text must fit, or the buffer be taken.
    QByteArray add(QStringView text)
    {
        if (!m_buffer) {
            m_capacity = std::max(bufferSize, mostBytes(text));
            m_buffer = std::make_unique_for_overwrite<char[]>(m_capacity);
        }
        char* start = m_buffer.get() + m_size;
        char* end = QStringEncoder(QStringEncoder::Utf8).appendToBuffer(start, text);
        m_size = static_cast<std::size_t>(end - m_buffer.get());
        return QByteArray::fromRawData(start, static_cast<qsizetype>(end - start));
    }
    // The buffer, for the batch.
    std::unique_ptr<char[]> take()
    {
        m_size = m_capacity = 0;
        return std::move(m_buffer);
    }

private:
    static constexpr std::size_t bufferSize = std::size_t{128} << 10;
    static std::size_t mostBytes(QStringView text) { return 3 * static_cast<std::size_t>(text.size()); }

    std::unique_ptr<char[]> m_buffer;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

QString present(const std::optional<QString>& field)
{
    return field.value_or(QString());
}

// Reads the cells of data areas from one workbook, in the order and with the labels that the
// definitions give.
class AreaReader {
public:
    // `write` takes the data cell records, full batches as they fill; `texts` keeps what they point to.
    AreaReader(platform::Workbook& workbook, std::int64_t formId, std::deque<AreaTexts>& texts,
               std::function<void(CellWriter::Batch)> write)
        : m_workbook(workbook), m_areaTexts(texts), m_write(std::move(write))
    {
        m_record.formId = formId;
        m_records.reserve(CellWriter::batchSize);
    }

    // Reads one area and queues its records.
    void read(const library::DataArea& area)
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
        AreaTexts& texts = m_areaTexts.emplace_back();
        texts.dataName = area.dataName->toUtf8();
        m_record.dataNo = *area.dataNo;
        m_record.dataName = QByteArray::fromRawData(texts.dataName.constData(), texts.dataName.size());

        const std::string sheetName = area.dataAreaWs->toStdString();
        m_sheet = m_workbook.findSheet(sheetName);
        if (!m_sheet)
            throw ImportFailure(Phase::Two, m_where + ": the workbook " + m_workbook.path().string() +
                                                " has no worksheet " + quoted(*area.dataAreaWs));
        m_where += " on worksheet " + quoted(*area.dataAreaWs);

        auto& blocks = texts.blocks;
        std::vector<std::size_t> defined; // the parameters with a label block
        for (std::size_t p = 0; p < library::parameterCount; ++p) {
            readLabels(p, area.parameters[p], blocks[p]);
            if (blocks[p])
                defined.push_back(p);
        }

        const QString from = present(area.dataAreaFrom);
        if (from.isEmpty())
            return;
        const library::CellAddress first = parse(from, "DataArea_from");
        const QString to = present(area.dataAreaTo);
        const library::CellAddress last = to.isEmpty() ? first : parse(to, "DataArea_to");
        readData(first, last, blocks, defined);
    }

    // Hands over the records read so far.
    void flush()
    {
        if (m_records.empty())
            return;
        m_write({std::exchange(m_records, {}), m_texts.take()});
        m_records.reserve(CellWriter::batchSize);
    }

private:
    library::CellAddress parse(const QString& reference, const std::string& field) const
    {
        const std::optional<library::CellAddress> address = library::parseCellAddress(reference);
        if (!address)
            throw ImportFailure(Phase::Two, m_where + ": " + field + " " + quoted(reference) +
                                                " is not a cell reference of one or two letters and a row from 1 "
                                                "to " +
                                                std::to_string(library::lastImportRow));
        return *address;
    }

    platform::Cell cell(std::int32_t columnCode, std::int32_t row) const
    {
        return m_sheet->cell(row, columnCode - library::columnCodeOffset);
    }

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
        return {std::min(last.column, m_sheet->lastColumn() + library::columnCodeOffset),
                std::min(last.row, m_sheet->lastRow())};
    }

    void readData(library::CellAddress first, library::CellAddress last,
                  const std::array<std::optional<LabelBlock>, library::parameterCount>& blocks,
                  const std::vector<std::size_t>& defined)
    {
        // Cells beyond the sheet's used range are empty and are skipped anyway.
        const library::CellAddress end = withinUsedRange(last);
        for (std::int32_t c = first.column; c <= end.column; ++c) {
            for (std::int32_t r = first.row; r <= end.row; ++r) {
                const platform::Cell value = cell(c, r);
                if (value.isEmpty())
                    continue;
                const QString data = normalised(library::normaliseDataValue, value, c, r);
                if (data.isEmpty())
                    continue;
                if (!m_texts.fits(data))
                    flush();
                m_record.data = m_texts.add(data);
                m_record.parameters.fill(QByteArray());
                for (const std::size_t p : defined) {
                    if (const QByteArray* found = label(p, *blocks[p], c, r))
                        m_record.parameters[p] = QByteArray::fromRawData(found->constData(), found->size());
                }
                m_records.push_back(m_record);
                if (m_records.size() == CellWriter::batchSize)
                    flush();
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
    std::deque<AreaTexts>& m_areaTexts;
    std::function<void(CellWriter::Batch)> m_write;
    const platform::Sheet* m_sheet = nullptr;
    std::string m_where;
    library::DataCellRecord m_record; // the record being made: its area's fields stay from cell to cell
    std::vector<library::DataCellRecord> m_records;
    BatchTexts m_texts;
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
        // The datafile's transaction is rolled back by now: nothing of the import is left. The archive
        // copy is read under a hidden name while the import runs; the user knows it by the name it keeps.
        const QString shownName = keptName(strFileName);
        const QString cause = QString::fromStdString(failure.what()).replace(strFileName, shownName);
        platform::writeDiagnostic(programName, QStringLiteral("Import of %1 failed: %2").arg(shownName, cause));
        QString message = failure.phase() == Phase::One ? phase1Message : phase2Message;
        if (failure.shownToUser())
            message += "\n\n" + cause;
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

    // Every sheet is read before the datafile is written, so that a workbook that cannot be read
    // never takes the datafile's write lock. The lock keeps other imports of the form waiting, not
    // report runs, which go on reading until the commit.
    showProgress(static_cast<int>(registration.areas.size()), 0, true);
    inPhase(Phase::Two, [&] {
        for (const library::DataArea& area : registration.areas) {
            if (area.dataAreaWs)
                workbook->findSheet(area.dataAreaWs->toStdString());
        }
    });

    // The records are written on a thread of their own while the cells after them are read and
    // normalised. A failure on either side drops the writer and then the import, which rolls back;
    // what the records point to outlives both.
    std::deque<AreaTexts> areaTexts; // a deque never moves its elements
    std::optional<library::DatafileImport> import;
    inPhase(Phase::One, [&] { import.emplace(datafile->file(), dtImportTime); });
    inPhase(Phase::Two, [&] {
        CellWriter writer(*import);
        AreaReader reader(*workbook, registration.formId, areaTexts,
                          [&writer](CellWriter::Batch batch) { writer.push(std::move(batch)); });
        for (std::size_t i = 0; i < registration.areas.size(); ++i) {
            showProgress(m_maximum, static_cast<int>(i) + 1, true);
            reader.read(registration.areas[i]);
        }
        reader.flush();
        writer.finish();
        import->commit();
    });
}

} // namespace encoder
