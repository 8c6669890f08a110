// Tabularix_Encoder or Tabularix_Reporter, after the name it is started under, whose dialogs a test
// answers as the user through files in the folder $ANSWERED_PROGRAM_DESK (the desk):
//   <program>.started     written when the program starts
//   <program>.asks.<n>    the n-th dialog, from 1: its kind ("message", "folder", "file" or "prompt"),
//                         a line break and its text (a chooser's title)
//   <program>.answer.<n>  written by the test: "Ok", "Cancel", "Yes" or "No" for a box, the chosen path
//                         for a chooser ("" cancels it), the typed text for a prompt
//   <program>.main        written when the start-up has left the main window shown
//   <program>.ended       written when the program ends, holding its exit status
//   end                   written by the test: every program ends at once, with status 0
// While a dialog waits for its answer, window events run, as under a modal box. The start-up is the
// program's own: its main window and its Form_Load, started as its main() starts them.
#include "importer/app/Form1.h"
#include "importer/core/Module1.h"
#include "importer/core/Services.h"
#include "platform/os/Clock.h"
#include "platform/ui/Dialogs.h"
#include "reporter/app/Form1.h"
#include "reporter/core/Module1.h"
#include "reporter/core/Services.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

class Desk {
public:
    Desk(QString folder, QString program) : m_folder(std::move(folder)), m_program(std::move(program)) {}

    // `text` as the program's file `<program><suffix>`, whole.
    void write(const QString& suffix, const QString& text) const
    {
        QSaveFile file(path(m_program + suffix));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
            std::fprintf(stderr, "answered_program: cannot write %s\n", qPrintable(file.fileName()));
    }

    QString read(const QString& suffix) const
    {
        QFile file(path(m_program + suffix));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    [[noreturn]] void end(int status) const
    {
        write(".ended", QString::number(status));
        std::fflush(nullptr);
        std::_Exit(status);
    }

    // Lets window events run until the program's file `<program><suffix>` is there, or ends the
    // program when the test says so.
    void waitFor(const QString& suffix) const
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            endWhenTold();
            if (QFileInfo::exists(path(m_program + suffix)))
                loop.quit();
        });
        poll.start(20);
        loop.exec();
    }

    void endWhenTold() const
    {
        if (QFileInfo::exists(path(QStringLiteral("end"))))
            end(0);
    }

private:
    QString path(const QString& name) const { return m_folder + u'/' + name; }

    QString m_folder;
    QString m_program;
};

class DeskDialogs : public platform::Dialogs {
public:
    explicit DeskDialogs(const Desk& desk) : m_desk(desk) {}

    platform::Answer message(const QString& text, platform::Icon, platform::Buttons buttons, const QString&) override
    {
        const QString answer = ask("message", text);
        for (const platform::Answer known :
             {platform::Answer::Ok, platform::Answer::Cancel, platform::Answer::Yes, platform::Answer::No})
            if (platform::toString(known) == answer)
                return known;
        return platform::cancellingAnswer(buttons);
    }
    QString chooseFolder(const QString& title) override { return ask("folder", title); }
    QString chooseFile(const QString& title, const QString&) override { return ask("file", title); }
    QString prompt(const QString& text, const QString&, const QString&, bool* ok) override
    {
        if (ok)
            *ok = true;
        return ask("prompt", text);
    }

private:
    QString ask(const char* kind, const QString& text)
    {
        const QString number = QString::number(++m_asked);
        m_desk.write(".asks." + number, QLatin1String(kind) + u'\n' + text);
        m_desk.waitFor(".answer." + number);
        return m_desk.read(".answer." + number);
    }

    const Desk& m_desk;
    int m_asked = 0;
};

// Starts the window as main() does, and tells the desk whether its start-up left it shown.
template <class Window> int run(const Desk& desk, Window& window)
{
    window.setEndProgram([&desk](int status) { desk.end(status); });
    QTimer::singleShot(0, &window, [&desk, &window] {
        window.Form_Load();
        if (window.isVisible())
            desk.write(".main", {});
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&desk] { desk.endWhenTold(); });
    poll.start(100);
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString program = QFileInfo(QFile::decodeName(argv[0])).fileName();
    QApplication::setApplicationName(program);
    QApplication::setQuitOnLastWindowClosed(false);

    const Desk desk(qEnvironmentVariable("ANSWERED_PROGRAM_DESK"), program);
    desk.write(".started", {});
    DeskDialogs dialogs(desk);
    platform::SystemClock clock;
    if (program == QLatin1String("Tabularix_Encoder")) {
        encoder::Module1 module;
        encoder::Services services{dialogs, clock};
        encoder::Form1 window(module, services, QApplication::arguments().mid(1));
        return run(desk, window);
    }
    if (program == QLatin1String("Tabularix_Reporter")) {
        reporter::Module1 module;
        reporter::Services services{dialogs, clock};
        reporter::Form1 window(module, services);
        return run(desk, window);
    }
    std::fprintf(stderr, "answered_program: started as %s, neither program\n", qPrintable(program));
    return 2;
}
