#include "importer/core/CommandLine.h"

#include <QDir>

namespace encoder {

QStringList commandLineWorkbooks(const QStringList& arguments, const QString& currentFolder)
{
    QStringList workbooks;
    workbooks.reserve(arguments.size());
    const QDir current(currentFolder);
    for (const QString& argument : arguments)
        workbooks << (argument.isEmpty() ? argument : current.absoluteFilePath(argument));
    return workbooks;
}

} // namespace encoder
