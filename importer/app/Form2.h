#pragma once
// The deletion window "Delete encoded data": the user chooses a data form and one of its imports by
// the time it was imported, and deletes that import for good. Opened modally from the main window.
#include "importer/core/Module1.h"
#include "importer/core/Services.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace encoder {

class Form2 : public QDialog {
    Q_OBJECT
public:
    static const QString deletedEntry;   // "-Deleted-"
    static const QString deleteQuestion; // "You are attempting to delete data permanently. Continue?"

    Form2(Module1& module, Services& services, QWidget* parent = nullptr);

private:
    void Form_Load();
    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();
    void showFailure(const QString& what, const std::exception& error);

    Module1& m_module;
    Services& m_services;

    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr; // the registered data forms
    QLabel* Label2 = nullptr;
    QComboBox* Combo2 = nullptr; // the imports of the chosen form, by their time
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    // arrRegID[k] is the RegID of the import at position k of Combo2. The lists are not editable,
    // so a position always names the import whose time it shows, in the form that Combo1 shows.
    std::vector<std::int64_t> arrRegID;
    QString m_listedForm; // the data form whose imports Combo2 lists
};

} // namespace encoder
