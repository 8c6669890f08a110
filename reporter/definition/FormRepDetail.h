#pragma once
// The report definition wizard: one page per report data entry of a report form, a single target
// cell or a table-style target area each, Finish writing the definition into report.mdb. In the edit
// mode (the edit wizard) it opens on the report's stored definition, refills its lists for every
// page it shows, has "Delete this data" buttons, and its Finish replaces the stored definition. The
// page logic lives in DefinitionWizard; this window maps controls to a Screen and back.
#include "platform/ui/Dialogs.h"
#include "reporter/core/Module1.h"
#include "reporter/definition/DefinitionWizard.h"
#include "reporter/definition/ReportRegistration.h"
#include "reporter/definition/WizardLists.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;

namespace reporter {

class FormRepDetail : public QDialog {
    Q_OBJECT
public:
    enum class Mode { NewReport, Edit };
    static const QString newCaption;
    static const QString editCaption;
    static const QString closeQuestion; // closing without Finish would drop what was entered

    // `form` is the report form being registered (strRegReportFile) or edited (strEditReportFile),
    // with its sheet names.
    FormRepDetail(Module1& module, platform::Dialogs& dialogs, ReportTemplate form, Mode mode,
                  QWidget* parent = nullptr);
    ~FormRepDetail() override;

    // False when the edit mode could not load the report: the window closes at once.
    bool loaded() const { return m_loaded; }
    const DefinitionWizard& wizard() const { return m_wizard; }

    // Escape and the close box: a close that would drop pages entered (or changed) asks first, No
    // being the default.
    void reject() override;
    void setVisible(bool visible) override;
    // Sizes the window, once: room for the larger frame, within the free area of the screen it opens
    // on, where the frames scroll. Done before the window is first shown, by its caller when that
    // places it first, else by the show.
    void fitToScreen();

private:
    void buildSingleCellFrame();
    void buildTableFrame();
    QWidget* buildTableSelectTab();
    QGroupBox* buildAxisFrame(Axis axis);
    QWidget* buildTableQueryTab();
    void connectHandlers();
    void Form_Load();
    void FillFormLists();
    void Option1_Click();
    void Option2_Click();
    void chooseRole(Axis axis, AxisRole role); // Option3/4/13 and Option12/11/14
    void Combo1_Click();
    void Combo11_Click();
    void Combo2_Click();
    void Combo12_Click();
    void Combo3_Click(int index);
    void Combo15_Click();     // and Combo16: the date-query rule
    void Command1_Click();    // "<<  Prev"
    void Command2_Click();    // "Next  >>"
    void Command3_Click();    // "Finish"
    void DeleteCurrentData(); // "Delete this data" (Command4, Command5)

    // The edit mode's refills, run on the texts of a page about to be shown.
    void FillCellDataNames(const QString& dataForm);
    void FillAreaDataNames(const QString& dataForm);
    void FillCellConditionLists(const QString& dataForm, const QString& dataName);
    void FillAreaConditionLists(const QString& dataForm, const QString& dataName);

    Screen readScreen() const;
    // Shows `screen`; after a move the edit mode first refills the lists of the page shown.
    void writeScreen(const Screen& screen, bool moved);
    // The page shown (opened, or reached by a page change) takes the keys in its first box to fill.
    void putKeysInFirstBox();
    void showNumber();
    void applyDateQueryRule();
    void refuse(const Refusal& refusal);
    // The lists of forms.mdb for a data form; "" and a catalogue that cannot be read give none.
    QStringList dataNames(const QString& dataForm) const;
    QStringList parameterItems(const QString& dataForm, const QString& dataName) const;

    Module1& m_module;
    platform::Dialogs& m_dialogs;
    ReportTemplate m_form;
    Mode m_mode;
    WizardLists m_lists;
    DefinitionWizard m_wizard;
    bool m_loaded = true;
    bool m_sized = false;
    bool m_shown = false;

    // Controls, named as their objectName (arrays "Combo3_0" ... "Combo3_13").
    QLabel* Label1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;

    QGroupBox* Frame2 = nullptr; // single cell
    QTabWidget* SSTab2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QComboBox* Combo9 = nullptr;
    QLineEdit* Text2 = nullptr;
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo20 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLabel* Label19 = nullptr;
    QComboBox* Combo21 = nullptr;
    QComboBox* Combo22 = nullptr;
    QPushButton* Command5 = nullptr;

    QGroupBox* Frame4 = nullptr; // table
    QTabWidget* SSTab1 = nullptr;
    QLineEdit* Text3 = nullptr;
    QComboBox* Combo10 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text7 = nullptr;
    QComboBox* Combo11 = nullptr;
    QComboBox* Combo12 = nullptr;
    QComboBox* Combo19 = nullptr;
    QGroupBox* Frame11 = nullptr;
    QRadioButton* Option15 = nullptr;
    QRadioButton* Option16 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QGroupBox* Frame7 = nullptr; // X
    QComboBox* Combo13 = nullptr;
    QRadioButton* Option3 = nullptr;
    QRadioButton* Option4 = nullptr;
    QRadioButton* Option13 = nullptr;
    QGroupBox* Frame8 = nullptr;
    QRadioButton* Option5 = nullptr;
    QRadioButton* Option6 = nullptr;
    QRadioButton* Option7 = nullptr;
    QComboBox* Combo15 = nullptr;
    QGroupBox* Frame6 = nullptr; // Y
    QComboBox* Combo14 = nullptr;
    QRadioButton* Option12 = nullptr;
    QRadioButton* Option11 = nullptr;
    QRadioButton* Option14 = nullptr;
    QGroupBox* Frame9 = nullptr;
    QRadioButton* Option8 = nullptr;
    QRadioButton* Option9 = nullptr;
    QRadioButton* Option10 = nullptr;
    QComboBox* Combo16 = nullptr;
    std::array<QLineEdit*, 2> Text5{}; // first label cell, X and Y
    std::array<QLineEdit*, 2> Text6{}; // last label cell, X and Y
    QGroupBox* Frame10 = nullptr;
    QLabel* Label15 = nullptr;
    QComboBox* Combo17 = nullptr;
    QComboBox* Combo18 = nullptr;
    QPushButton* Command4 = nullptr;

    std::array<QComboBox*, 14> Combo3{}; // condition names: 0..6 single cell, 7..13 table
    std::array<QComboBox*, 14> Combo4{}; // operators
    std::array<QComboBox*, 14> Combo5{}; // values

    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QScrollArea* m_pageArea = nullptr; // objectName "PageArea": the frames, scrolled where the screen is small

    QButtonGroup* m_kind = nullptr;
    QButtonGroup* m_xRole = nullptr;
    QButtonGroup* m_xSort = nullptr;
    QButtonGroup* m_yRole = nullptr;
    QButtonGroup* m_ySort = nullptr;
    QButtonGroup* m_fill = nullptr;
};

} // namespace reporter
