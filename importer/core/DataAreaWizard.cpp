#include "importer/core/DataAreaWizard.h"

#include "library/CellAddress.h"

#include <algorithm>

namespace encoder {

const QString DataAreaWizard::selectWorksheet = QStringLiteral("Select WorkSheet");
const QString DataAreaWizard::fillRequiredFields = QStringLiteral("Please fill required fields.");
const QString DataAreaWizard::selectWorksheetName = QStringLiteral("Please select WorkSheet name");

namespace {

bool isComplete(const PageTexts& boxes)
{
    return !boxes[page_field::DataName].isEmpty() && !boxes[page_field::AreaFrom].isEmpty();
}

} // namespace

WizardView DataAreaWizard::open()
{
    m_pages.fill(PageTexts{});
    m_maxDataNo = 0;
    m_dataNo = 1;
    WizardView view;
    view.texts[page_field::Worksheet] = selectWorksheet;
    return view;
}

WizardView DataAreaWizard::prev(const PageTexts& boxes)
{
    if (isComplete(boxes)) {
        save(boxes);
        m_maxDataNo = std::max(m_maxDataNo, m_dataNo);
    }
    // Prev is disabled on page 1; a stray call stays there.
    m_dataNo = std::max(1, m_dataNo - 1);
    return show();
}

std::optional<DataAreaWizard::Refusal> DataAreaWizard::refusedReference(const PageTexts& boxes)
{
    std::vector<std::pair<int, QString>> references = {{page_field::AreaFrom, QStringLiteral("Data Area from")},
                                                       {page_field::AreaTo, QStringLiteral("Data Area to")}};
    for (int k = 0; k < 3; ++k) {
        for (const auto& [axis, field] : {std::pair{'X', &page_field::x}, std::pair{'Y', &page_field::y}}) {
            const QString parameter = QStringLiteral("%1 Parameter%2 ").arg(QLatin1Char(axis)).arg(k + 1);
            references.emplace_back(field(k, 1), parameter + QStringLiteral("from"));
            references.emplace_back(field(k, 2), parameter + QStringLiteral("to"));
        }
    }
    for (const auto& [box, name] : references) {
        const QString& text = boxes[static_cast<std::size_t>(box)];
        if (library::pastLastImportRow(text))
            return Refusal{QStringLiteral("%1 \"%2\" lies past row %3: data areas and their labels can use rows 1 to "
                                          "%3 only.")
                               .arg(name, text.trimmed())
                               .arg(library::lastImportRow),
                           box};
    }
    return std::nullopt;
}

DataAreaWizard::NextStep DataAreaWizard::next(const PageTexts& boxes)
{
    if (!isComplete(boxes))
        return {fillRequiredFields,
                {},
                boxes[page_field::DataName].isEmpty() ? page_field::DataName : page_field::AreaFrom};
    if (boxes[page_field::Worksheet] == selectWorksheet)
        return {selectWorksheetName, {}, page_field::Worksheet};
    if (const auto refused = refusedReference(boxes))
        return {refused->message, {}, refused->box};
    // Next is disabled on the last page; a stray call keeps the page and stays.
    if (m_dataNo >= pageCount) {
        save(boxes);
        m_maxDataNo = std::max(m_maxDataNo, m_dataNo);
        return {std::nullopt, show()};
    }
    save(boxes);
    if (m_maxDataNo >= m_dataNo + 1) {
        ++m_dataNo;
        return {std::nullopt, show()};
    }
    m_maxDataNo = m_dataNo;
    ++m_dataNo;
    WizardView view = show();
    view.texts = PageTexts{};
    view.texts[page_field::Worksheet] = boxes[page_field::Worksheet];
    return {std::nullopt, view};
}

std::vector<PageTexts> DataAreaWizard::pagesToWrite(const PageTexts& boxes)
{
    save(boxes);
    int last = m_dataNo;
    if (boxes[page_field::DataName].isEmpty())
        --last;
    m_maxDataNo = std::max(m_maxDataNo, last);
    return {m_pages.begin(), m_pages.begin() + m_maxDataNo};
}

bool DataAreaWizard::holdsEntries(const PageTexts& boxes) const
{
    if (m_maxDataNo > 0)
        return true;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (i != static_cast<std::size_t>(page_field::Worksheet) && !boxes[i].isEmpty())
            return true;
    return false;
}

const PageTexts& DataAreaWizard::page(int dataNo) const
{
    return m_pages.at(static_cast<std::size_t>(dataNo - 1));
}

void DataAreaWizard::save(const PageTexts& boxes)
{
    m_pages.at(static_cast<std::size_t>(m_dataNo - 1)) = boxes;
}

WizardView DataAreaWizard::show() const
{
    WizardView view;
    view.dataNo = m_dataNo;
    view.texts = page(m_dataNo);
    view.prevEnabled = m_dataNo >= 2;
    view.nextEnabled = m_dataNo < pageCount;
    return view;
}

} // namespace encoder
