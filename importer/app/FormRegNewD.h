#pragma once
// The data-area wizard: one page per data area of the data form being registered, Finish writing
// the data areas and the datafile, and a close without Finish taking the registration back. Its
// close ends the registration hand-shake on every path.
#include "importer/core/DataAreaWizard.h"
#include "importer/core/DataFormRegistration.h"
#include "importer/core/Module1.h"
#include "importer/core/Services.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace encoder {

class FormRegNewD : public QDialog {
    Q_OBJECT
public:
    // Reads the registration in progress from `module` (strDataLocation, strRegFileName,
    // arrSheetName, intSheetCount). `objExcelForm` is the window that shows the form's copy; the
    // wizard closes it when it closes (it may be null).
    FormRegNewD(Module1& module, Services& services, QWidget* objExcelForm, QWidget* parent = nullptr);
    ~FormRegNewD() override;

    // Every way the wizard closes (Finish, the close button, the program ending) comes here.
    void done(int result) override;

    // Escape and the close box: with pages entered the user is asked first (No being the default),
    // since a close without Finish throws away every page and the registration.
    void reject() override;

    static const QString closeQuestion;

private:
    void Form_Load();
    void Command1_Click(); // Prev
    void Command2_Click(); // Next
    void Command3_Click(); // Finish
    void Form_QueryUnload();

    // Shows a refusal and puts the focus back in the refused box (a page_field; -1 for none).
    void refuse(const QString& message, int box);
    // Refuses a page with a reference past the import's last row; true when it did.
    bool refuseReferences();
    PageTexts boxes() const;
    void apply(const WizardView& view);           // shows a page, with the keys in its first box
    std::array<QLineEdit*, 22> pageBoxes() const; // the line edits of the page, Worksheet excepted

    Module1& m_module;
    Services& m_services;
    QPointer<QWidget> m_objExcelForm;
    DataAreaWizard m_wizard;
    DataFormRegistration m_registration;
    bool m_unloaded = false;

    QLabel* Label18 = nullptr;
    QLineEdit* Text10 = nullptr; // Data No.
    QGroupBox* Frame1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr; // Data Name
    QLabel* Label3 = nullptr;
    QLabel* Label19 = nullptr;
    QComboBox* Combo1 = nullptr; // Worksheet
    QLabel* Label4 = nullptr;
    QLineEdit* Text2 = nullptr; // from
    QLabel* Label5 = nullptr;
    QLineEdit* Text3 = nullptr; // to
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr; // X
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    std::array<QLineEdit*, 3> Text4{}; // X names
    std::array<QLineEdit*, 3> Text5{}; // X first label cells
    std::array<QLineEdit*, 3> Text6{}; // X last label cells
    QGroupBox* Frame4 = nullptr;       // Y
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    std::array<QLineEdit*, 3> Text7{}; // Y names
    std::array<QLineEdit*, 3> Text8{}; // Y first label cells
    std::array<QLineEdit*, 3> Text9{}; // Y last label cells
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
};

} // namespace encoder
