// tabularix_data_location PROGRAM: the data library that the settings of PROGRAM (Tabularix_Encoder
// or Tabularix_Reporter) name, read as PROGRAM reads it when it starts from the current folder. For
// the script that starts the programs from the build (scripts/start), which thereby reads the same
// files in the same way as the programs do. Prints the library folder and ends with status
//   0  the folder holds the catalogue forms.mdb: the library exists
//   1  the settings name no library (no DataLocation.txt): PROGRAM's next start asks for one
//   2  the folder holds no catalogue (yet), or the settings cannot be read
#include "library/DataLocationFile.h"
#include "library/DataLocationOperations.h"
#include "platform/os/Folders.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    const QString program = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (program != QLatin1String("Tabularix_Encoder") && program != QLatin1String("Tabularix_Reporter")) {
        std::fputs("usage: tabularix_data_location Tabularix_Encoder|Tabularix_Reporter\n", stderr);
        return 2;
    }
    try {
        const library::DataLocationFile file(platform::Folders(program).settings());
        if (!file.exists())
            return 1;
        const QString location = file.read();
        std::fputs((QFile::encodeName(location) + '\n').constData(), stdout);
        return library::holdsCatalogue(location) ? 0 : 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tabularix_data_location: %s\n", error.what());
        return 2;
    }
}
