#pragma once
// The data-area wizard: one page per data area of the data form being registered, Finish writing
// the data areas and the datafile, and a close without Finish taking the registration back. Its
// close ends the registration hand-shake on every path.
#include "importer/DataAreaWizard.h"
#include "importer/DataFormRegistration.h"
#include "importer/Module1.h"
#include "importer/Services.h"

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

    PageTexts boxes() const;
    void apply(const WizardView& view);
    std::array<QLineEdit*, 22> pageBoxes() const; // the line edits of the page, Worksheet excepted

    Module1& m_module;
    Services& m_services;
    QPointer<QWidget> m_objExcelForm;
    DataAreaWizard m_wizard;
    DataFormRegistration m_registration;
    bool m_unloaded = false;

    QLabel* Label18;
    QLineEdit* Text10; // Data No.
    QGroupBox* Frame1;
    QLabel* Label2;
    QLineEdit* Text1; // Data Name
    QLabel* Label3;
    QLabel* Label19;
    QComboBox* Combo1; // Worksheet
    QLabel* Label4;
    QLineEdit* Text2; // from
    QLabel* Label5;
    QLineEdit* Text3; // to
    QGroupBox* Frame2;
    QGroupBox* Frame3; // X
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    std::array<QLineEdit*, 3> Text4; // X names
    std::array<QLineEdit*, 3> Text5; // X first label cells
    std::array<QLineEdit*, 3> Text6; // X last label cells
    QGroupBox* Frame4;               // Y
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    std::array<QLineEdit*, 3> Text7; // Y names
    std::array<QLineEdit*, 3> Text8; // Y first label cells
    std::array<QLineEdit*, 3> Text9; // Y last label cells
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
};

} // namespace encoder
