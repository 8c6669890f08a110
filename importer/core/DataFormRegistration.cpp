#include "importer/core/DataFormRegistration.h"

#include "importer/core/WaysIn.h"
#include "library/Datafile.h"
#include "library/FormsCatalogue.h"
#include "library/LibraryPaths.h"
#include "library/WorkbookFiles.h"
#include "platform/os/FileCopy.h"
#include "platform/workbook/Workbook.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

namespace encoder {

const QString DataFormRegistration::overwriteQuestion = QStringLiteral("The file is already registered. Overwrite?");
const QString DataFormRegistration::replaceDatafileQuestion =
    QStringLiteral("There is a datafile in \\Database folder already. Replace by new blank database file?");

namespace {

QString what(const std::exception& error)
{
    return QString::fromStdString(error.what());
}

std::optional<QString> text(const QString& box)
{
    if (box.isEmpty())
        return std::nullopt;
    return box;
}

// One [DataArea] row from one page: the page's texts go to the fields in the same order.
library::DataArea dataArea(std::int64_t formId, std::int64_t dataNo, const PageTexts& page)
{
    library::DataArea area;
    area.formId = formId;
    area.dataNo = dataNo;
    area.dataName = text(page[page_field::DataName]);
    area.dataAreaWs = text(page[page_field::Worksheet]);
    area.dataAreaFrom = text(page[page_field::AreaFrom]);
    area.dataAreaTo = text(page[page_field::AreaTo]);
    // The catalogue's parameters run X1, Y1, X2, Y2, X3, Y3.
    for (std::size_t i = 0; i < library::parameterCount; ++i) {
        const int k = static_cast<int>(i / 2);
        const auto field = [&](int part) {
            return static_cast<std::size_t>(i % 2 == 0 ? page_field::x(k, part) : page_field::y(k, part));
        };
        area.parameters[i] = {text(page[field(0)]), text(page[field(1)]), text(page[field(2)])};
    }
    return area;
}

// The spelling under which the catalogue holds the first registration of `fileName`. Linux file
// names are case-sensitive where the catalogue is not: a form registered again under another case
// keeps the catalogue's spelling, so that its copy and its datafile stay the same files.
QString catalogueSpelling(const library::FormsCatalogue& catalogue, const QString& fileName)
{
    const std::optional<std::int64_t> id = catalogue.firstRegistrationId(fileName);
    if (!id)
        return fileName;
    for (const library::FormRegistration& form : catalogue.forms())
        if (form.id == *id && form.fileName)
            return *form.fileName;
    return fileName;
}

bool sameFile(const QString& a, const QString& b)
{
    std::error_code error;
    return std::filesystem::equivalent(library::toPath(a), library::toPath(b), error);
}

} // namespace

DataFormRegistration::DataFormRegistration(QString strDataLocation, Services& services)
    : m_strDataLocation(std::move(strDataLocation)), m_services(services)
{
}

void DataFormRegistration::makeFolders() const
{
    if (m_strDataLocation.isEmpty())
        return;
    const library::LibraryPaths paths(m_strDataLocation);
    QDir().mkdir(paths.formsFolder());
    QDir().mkdir(paths.databaseFolder());
}

DataFormRegistration::Registered DataFormRegistration::registerWorkbook(const QString& path)
{
    Registered registered;
    if (m_strDataLocation.isEmpty()) {
        fail(library::noDataLocationMessage());
        return registered;
    }
    // Refused before anything is written: the workbook must be one that the wizard and every later
    // import can read.
    if (!library::isWorkbookName(path)) {
        fail(notAWorkbook(path));
        return registered;
    }
    std::vector<std::string> sheetNames;
    try {
        sheetNames = platform::Workbook::open(library::toPath(path))->sheetNames();
    } catch (const platform::NotAWorkbookError&) {
        fail(notAWorkbook(path));
        return registered;
    } catch (const std::exception& error) {
        fail(QStringLiteral("The file \"%1\" cannot be registered as a data form: %2").arg(path, what(error)));
        return registered;
    }

    QString fileName = QFileInfo(path).fileName();
    try {
        library::checkEntryName(fileName);
        const library::LibraryPaths paths(m_strDataLocation);
        const library::FormsCatalogue catalogue(m_strDataLocation);
        const bool registeredBefore = catalogue.countRegistrations(fileName) > 0;
        if (registeredBefore) {
            if (m_services.dialogs.message(overwriteQuestion, platform::Icon::Exclamation,
                                           platform::Buttons::YesNoDefaultNo) != platform::Answer::Yes) {
                registered.result = Registered::Result::Declined;
                return registered;
            }
            fileName = catalogueSpelling(catalogue, fileName);
        }
        // The copy comes before the catalogue changes, so that a failed copy leaves the earlier
        // registration in place. A workbook chosen from Forms itself is its own copy.
        const QString formCopy = paths.formCopy(fileName);
        if (!sameFile(path, formCopy))
            platform::copyFile(library::toPath(path), library::toPath(formCopy));
        if (registeredBefore)
            catalogue.deleteFirstRegistration(fileName);
        catalogue.addRegistration(fileName, m_services.clock.now());
        registered.formCopy = formCopy;
    } catch (const std::exception& error) {
        fail(QStringLiteral("The workbook \"%1\" could not be registered: %2").arg(path, what(error)));
        return registered;
    }

    registered.result = Registered::Result::Ready;
    registered.strRegFileName = fileName;
    const std::size_t offered = std::min<std::size_t>(sheetNames.size(), maxSheetNames);
    for (std::size_t i = 0; i < offered; ++i)
        registered.arrSheetName.append(QString::fromStdString(sheetNames[i]));
    return registered;
}

DataFormRegistration::FinishResult DataFormRegistration::finish(const QString& strRegFileName,
                                                                const std::vector<PageTexts>& pages)
{
    std::optional<library::FormsCatalogue> catalogue;
    std::optional<library::Datafile> datafile;
    std::optional<std::int64_t> formId;
    try {
        catalogue.emplace(m_strDataLocation);
        datafile.emplace(m_strDataLocation, strRegFileName);
        formId = catalogue->firstRegistrationId(strRegFileName);
    } catch (const std::exception& error) {
        fail(QStringLiteral("The data areas of %1 could not be registered: %2").arg(strRegFileName, what(error)));
        return FinishResult::Failed;
    }
    if (!formId) {
        fail(QStringLiteral("The data areas of %1 could not be registered: %2 holds no registration of it any "
                            "more.")
                 .arg(strRegFileName, QString::fromStdString(catalogue->file().string())));
        return FinishResult::Failed;
    }

    // Asked before anything is written, so that keeping the datafile leaves the catalogue untouched.
    if (datafile->exists() && m_services.dialogs.message(replaceDatafileQuestion, platform::Icon::Exclamation,
                                                         platform::Buttons::YesNoDefaultNo) != platform::Answer::Yes)
        return FinishResult::GivenUp;

    std::vector<library::DataArea> areas;
    for (std::size_t n = 0; n < pages.size(); ++n)
        areas.push_back(dataArea(*formId, static_cast<std::int64_t>(n + 1), pages[n]));
    try {
        catalogue->addDataAreas(areas);
    } catch (const std::exception& error) {
        fail(QStringLiteral("The data areas of %1 could not be written: %2\nThe catalogue was left as it was.")
                 .arg(strRegFileName, what(error)));
        return FinishResult::Failed;
    }
    try {
        datafile->createFromTemplate(m_services.folders.resources());
    } catch (const std::exception& error) {
        QString undone = QStringLiteral("The data areas were not registered.");
        try {
            catalogue->removeDataAreas(*formId);
        } catch (const std::exception& removal) {
            undone = QStringLiteral("The data areas written could not be removed again: %1").arg(what(removal));
        }
        fail(QStringLiteral("The datafile of %1 could not be made: %2\n%3").arg(strRegFileName, what(error), undone));
        return FinishResult::Failed;
    }
    return FinishResult::Finished;
}

bool DataFormRegistration::takeBack(const QString& strRegFileName)
{
    try {
        const library::FormsCatalogue catalogue(m_strDataLocation);
        if (const std::optional<std::int64_t> id = catalogue.firstRegistrationId(strRegFileName))
            catalogue.removeRegistration(*id);
        return true;
    } catch (const std::exception& error) {
        fail(QStringLiteral("The registration of %1 could not be taken back: %2").arg(strRegFileName, what(error)));
        return false;
    }
}

void DataFormRegistration::fail(const QString& message) const
{
    m_services.dialogs.message(message, platform::Icon::Exclamation, platform::Buttons::Ok);
}

} // namespace encoder
