#pragma once
// The workbooks named on the import program's command line.
#include <QString>
#include <QStringList>

namespace encoder {

// Each argument (the program's own name and Qt's options already taken off) names one workbook; a
// relative path is taken from `currentFolder`. An empty argument stays empty, so that the import
// refuses it by name instead of dropping it unseen.
QStringList commandLineWorkbooks(const QStringList& arguments, const QString& currentFolder);

} // namespace encoder
