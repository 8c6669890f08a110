// Tabularix_Encoder: imports the values typed into workbooks of registered data forms into the
// data library. Each argument names a workbook to import; the program then ends with status 0 when
// every one landed.
#include "importer/app/Form1.h"
#include "importer/core/Module1.h"
#include "importer/core/Services.h"
#include "platform/os/Clock.h"
#include "platform/os/FreedMemory.h"
#include "platform/ui/QtDialogs.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    platform::keepFreedMemory(); // an import's buffers reuse those of the one before (see there)
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tabularix_Encoder");
    // Start-up shows its questions before the main window: closing one of them must not end the
    // program. The main window ends it when it closes, and after a command-line or hand-off import.
    QApplication::setQuitOnLastWindowClosed(false);

    encoder::Module1 module;
    platform::QtDialogs dialogs(nullptr);
    platform::SystemClock clock;
    encoder::Services services{dialogs, clock};
    encoder::Form1 window(module, services, QApplication::arguments().mid(1));
    // Ending ends the process at once, as the End menu promises: no window event and no close
    // handler of another window runs after it. Nothing is left open between two events (every
    // database operation closes its connection), so only the standard streams need flushing.
    window.setEndProgram([](int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    });

    // Start-up runs once the event loop runs, as a window's load handler does; the program ends
    // through the window (see above).
    QTimer::singleShot(0, &window, &encoder::Form1::Form_Load);
    return app.exec();
}
