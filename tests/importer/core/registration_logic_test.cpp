// The registration sequence up to the wizard, without a window: the workbook's check, the overwrite
// question, the copy into Forms, the [Form] row and the sheet names offered to the wizard.
#include "importer/core/DataFormRegistration.h"
#include "library/Datafile.h"
#include "tests/importer/core/registration_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace encoder {
namespace {

using testing::TestLibrary;
using testing::TestServices;
using Result = DataFormRegistration::Registered::Result;
using platform::Answer;

class RegistrationLogic : public ::testing::Test {
protected:
    RegistrationLogic() : registration(m_library.location, m_test.services) {}

    std::optional<std::int64_t> registrationId(const QString& fileName) const
    {
        return m_library.catalogue().firstRegistrationId(fileName);
    }
    ScriptedDialogsForTest& dialogs() { return m_test.dialogs; }

    TestLibrary m_library;
    TestServices m_test;
    DataFormRegistration registration;
};

TEST_F(RegistrationLogic, CopiesTheWorkbookIntoFormsAndAddsItsRow)
{
    const QString path = m_library.userWorkbook("Sales.xlsx");
    const DataFormRegistration::Registered registered = registration.registerWorkbook(path);
    EXPECT_EQ(registered.result, Result::Ready);
    EXPECT_EQ(registered.strRegFileName, "Sales.xlsx");
    EXPECT_EQ(registered.formCopy, m_library.paths().formCopy("Sales.xlsx"));
    EXPECT_EQ(registered.arrSheetName, QStringList({"Input", "Summary", "Notes"}));
    EXPECT_EQ(fileBytes(registered.formCopy), fileBytes(path));
    const std::vector<library::FormRegistration> forms = m_library.catalogue().forms();
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].fileName, "Sales.xlsx");
    EXPECT_EQ(forms[0].date, "2024/03/05");
    EXPECT_EQ(forms[0].time, "14:03:27");
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(RegistrationLogic, OffersTheFirstSixteenSheetNames)
{
    const DataFormRegistration::Registered registered =
        registration.registerWorkbook(m_library.userWorkbook("Many.xlsx"));
    ASSERT_EQ(registered.arrSheetName.size(), 16);
    EXPECT_EQ(registered.arrSheetName.front(), "S1");
    EXPECT_EQ(registered.arrSheetName.back(), "S16");
}

TEST_F(RegistrationLogic, RefusesWhatIsNotAWorkbookBeforeWritingAnything)
{
    struct Case {
        const char* name;
        QString fileName;
        QByteArray bytes;     // empty: no file at all
        QString messageStart; // %1: the path
    };
    const QByteArray zipBytes = fileBytes(testing::fixture("Sales.xlsx"));
    // What is not a workbook is refused in the import's own sentence.
    const QString notAWorkbook = "\"%1\" is not an Excel workbook that Tabularix_Encoder can read: please save it as "
                                 "an Excel workbook (.xlsx or .xlsm) and try again.";
    const Case cases[] = {
        {"a legacy workbook", "Sales.xls", zipBytes, notAWorkbook},
        {"a text file", "notes.txt", "Sales", notAWorkbook},
        {"no extension", "Sales", zipBytes, notAWorkbook},
        {"an .xlsx that is no package", "Broken.xlsx", "not a zip", notAWorkbook},
        {"a workbook that is missing", "Missing.xlsx", {}, "The file \"%1\" cannot be registered as a data form: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLibrary library;
        TestServices test;
        const QString path = library.userFolder("user") + "/" + c.fileName;
        if (!c.bytes.isEmpty()) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        test.dialogs.answer(Answer::Ok);
        const DataFormRegistration::Registered registered =
            DataFormRegistration(library.location, test.services).registerWorkbook(path);
        EXPECT_EQ(registered.result, Result::Failed);
        ASSERT_EQ(test.dialogs.shown().size(), 1u);
        EXPECT_TRUE(test.dialogs.shown()[0].text.startsWith(c.messageStart.arg(path)))
            << test.dialogs.shown()[0].text.toStdString();
        EXPECT_EQ(test.dialogs.shown()[0].icon, platform::Icon::Exclamation);
        EXPECT_TRUE(library.catalogue().forms().empty());
        EXPECT_TRUE(QDir(library.paths().formsFolder()).isEmpty());
    }
}

TEST_F(RegistrationLogic, AnsweringNoToOverwriteChangesNothing)
{
    ASSERT_EQ(registration.registerWorkbook(m_library.userWorkbook("Sales.xlsx")).result, Result::Ready);
    const std::optional<std::int64_t> before = registrationId("Sales.xlsx");
    const QByteArray copyBefore = fileBytes(m_library.paths().formCopy("Sales.xlsx"));

    dialogs().answer(Answer::No);
    const QString other = m_library.userWorkbook("filled/Sales.xlsx", "other");
    EXPECT_EQ(registration.registerWorkbook(other).result, Result::Declined);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "The file is already registered. Overwrite?");
    EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Exclamation);
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::YesNoDefaultNo);
    EXPECT_EQ(registrationId("Sales.xlsx"), before);
    EXPECT_EQ(fileBytes(m_library.paths().formCopy("Sales.xlsx")), copyBefore);
}

TEST_F(RegistrationLogic, AnsweringYesReplacesTheRowAndTheCopyButLeavesOldAreasAndTheDatafile)
{
    ASSERT_EQ(registration.registerWorkbook(m_library.userWorkbook("Sales.xlsx")).result, Result::Ready);
    const std::int64_t oldId = *registrationId("Sales.xlsx");
    library::DataArea oldArea;
    oldArea.formId = oldId;
    oldArea.dataNo = 1;
    oldArea.dataName = "Sales";
    m_library.catalogue().addDataAreas({oldArea});
    const library::Datafile datafile(m_library.location, "Sales.xlsx");
    datafile.createFromTemplate(QStringLiteral(TABULARIX_RESOURCE_DIR));

    // The same file name from another folder is the same data form.
    dialogs().answer(Answer::Yes);
    const QString other = m_library.userWorkbook("filled/Sales.xlsx", "other");
    EXPECT_EQ(registration.registerWorkbook(other).result, Result::Ready);
    EXPECT_EQ(m_library.catalogue().countRegistrations("Sales.xlsx"), 1);
    EXPECT_GT(*registrationId("Sales.xlsx"), oldId);
    EXPECT_EQ(m_library.catalogue().dataAreas(oldId).size(), 1u);
    EXPECT_EQ(fileBytes(m_library.paths().formCopy("Sales.xlsx")), fileBytes(other));
    EXPECT_TRUE(datafile.exists());
}

TEST_F(RegistrationLogic, ANameRegisteredInAnotherCaseKeepsTheCataloguesSpelling)
{
    ASSERT_EQ(registration.registerWorkbook(m_library.userWorkbook("Sales.xlsx")).result, Result::Ready);
    dialogs().answer(Answer::Yes);
    const QString upper = m_library.userWorkbook("filled/Sales.xlsx", "other", "SALES.xlsx");
    const DataFormRegistration::Registered registered = registration.registerWorkbook(upper);
    EXPECT_EQ(registered.strRegFileName, "Sales.xlsx");
    EXPECT_EQ(registered.formCopy, m_library.paths().formCopy("Sales.xlsx"));
    EXPECT_EQ(fileBytes(registered.formCopy), fileBytes(upper));
    EXPECT_FALSE(QFile::exists(m_library.paths().formsFolder() + "/SALES.xlsx"));
}

TEST_F(RegistrationLogic, ANameThatDiffersInTheCaseOfAnyLetterIsToldItIsRegisteredAlready)
{
    const struct {
        const char* registered;
        const char* again;
    } cases[] = {{"Über.xlsx", "über.xlsx"}, {"Été.xlsx", "ÉTÉ.xlsx"}, {"Σύνολο.xlsx", "ΣΎΝΟΛΟ.xlsx"}};
    for (const auto& c : cases) {
        ASSERT_EQ(registration.registerWorkbook(m_library.userWorkbook("Sales.xlsx", "first", c.registered)).result,
                  Result::Ready)
            << c.registered;
        const std::size_t shownBefore = dialogs().shown().size();
        dialogs().answer(Answer::Yes);
        const DataFormRegistration::Registered registered =
            registration.registerWorkbook(m_library.userWorkbook("filled/Sales.xlsx", "other", c.again));
        ASSERT_EQ(dialogs().shown().size(), shownBefore + 1) << c.again;
        EXPECT_EQ(dialogs().shown().back().text, "The file is already registered. Overwrite?") << c.again;
        EXPECT_EQ(registered.strRegFileName, c.registered) << c.again;
        EXPECT_EQ(m_library.catalogue().countRegistrations(c.registered), 1) << c.again;
        EXPECT_FALSE(QFile::exists(m_library.paths().formsFolder() + "/" + c.again)) << c.again;
    }
}

TEST_F(RegistrationLogic, TheWorkbookInFormsItselfIsRegisteredWithoutEmptyingIt)
{
    ASSERT_EQ(registration.registerWorkbook(m_library.userWorkbook("Sales.xlsx")).result, Result::Ready);
    const QString copy = m_library.paths().formCopy("Sales.xlsx");
    const QByteArray before = fileBytes(copy);
    dialogs().answer(Answer::Yes);
    const DataFormRegistration::Registered registered = registration.registerWorkbook(copy);
    EXPECT_EQ(registered.result, Result::Ready);
    EXPECT_EQ(registered.arrSheetName.size(), 3);
    EXPECT_FALSE(before.isEmpty());
    EXPECT_EQ(fileBytes(copy), before);
}

TEST_F(RegistrationLogic, WithoutADataLocationNothingIsWrittenAndTheUserIsTold)
{
    TestServices test;
    test.dialogs.answer(Answer::Ok);
    const DataFormRegistration::Registered registered =
        DataFormRegistration(QString(), test.services).registerWorkbook(m_library.userWorkbook("Sales.xlsx"));
    EXPECT_EQ(registered.result, Result::Failed);
    ASSERT_EQ(test.dialogs.shown().size(), 1u);
    EXPECT_EQ(test.dialogs.shown()[0].text, library::noDataLocationMessage());
    EXPECT_TRUE(m_library.catalogue().forms().empty());
}

TEST_F(RegistrationLogic, AMissingCatalogueFailsBeforeTheCopyIsMade)
{
    QFile::remove(m_library.paths().formsCatalogue());
    dialogs().answer(Answer::Ok);
    const DataFormRegistration::Registered registered =
        registration.registerWorkbook(m_library.userWorkbook("Sales.xlsx"));
    EXPECT_EQ(registered.result, Result::Failed);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith("The workbook \"")) << dialogs().shown()[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(m_library.paths().formCopy("Sales.xlsx")));
}

TEST_F(RegistrationLogic, MakingTheFoldersKeepsWhatIsThere)
{
    QDir(m_library.paths().databaseFolder()).removeRecursively();
    const QString copy = m_library.paths().formCopy("Kept.xlsx");
    QFile::copy(testing::fixture("Sales.xlsx"), copy);
    registration.makeFolders();
    EXPECT_TRUE(QFileInfo(m_library.paths().databaseFolder()).isDir());
    EXPECT_TRUE(QFile::exists(copy));
}

} // namespace
} // namespace encoder
