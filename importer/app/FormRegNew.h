#pragma once
// The data-form registration window: picks a template workbook, copies it into the library's
// Forms folder, registers its file name and hands over to the data-area wizard, hiding meanwhile.
#include "importer/core/Module1.h"
#include "importer/core/Services.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace encoder {

class FormRegNewD;

class FormRegNew : public QDialog {
    Q_OBJECT
public:
    // Shown without blocking the main window. When module.handshake.blnRegFromImport is set, the
    // window registers module.handshake.strRegFilePath by itself.
    FormRegNew(Module1& module, Services& services, QWidget* parent = nullptr);
    ~FormRegNew() override;

    // Shown when a way in asks for a registration while another one is open: nothing of `path` is
    // imported.
    static QString registrationOpenMessage(const QString& path);

    // Every way the window closes comes here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void Command1_Click();
    void Form_OLEDragDrop(const QStringList& files);
    void Text1_OLEDragDrop(const QStringList& files);
    void Timer1_Timer();
    bool idle() const;         // no registration under way or waiting for its timer
    void registerPickedPath(); // the registration sequence
    void OpenTemplateInExcel(const QString& formCopy);
    void Form_Unload();
    FormRegNew* openRegistration() const; // another registration window of this program, if any

    Module1& m_module;
    Services& m_services;
    QPointer<QWidget> m_objExcelForm;
    QPointer<FormRegNewD> m_wizard;
    bool m_loaded = false;
    bool m_servesImport = false; // opened by a way in for strRegFilePath
    bool m_wizardOpened = false;
    bool m_registering = false;
    bool m_unloaded = false;

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr; // the path box
    QPushButton* Command1 = nullptr;
    QTimer* Timer1 = nullptr;
};

} // namespace encoder
