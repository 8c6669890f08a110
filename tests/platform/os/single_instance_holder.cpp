// A copy of the report program on a settings folder, in a process of its own, for the tests of one
// running copy per settings path. Arguments: the settings path, and "listen"
// (answer later starts) or "starting" (hold the folder and the path without answering, as a copy still
// starting up). It says "first" or "not first", then "listening" once it listens and "called" at
// each later start, and runs until it is ended.
#include "platform/os/SingleInstance.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

namespace {

void say(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    try {
        platform::SingleInstance copy(QStringLiteral("Tabularix_Reporter"), arguments[1]);
        say(copy.isFirst() ? "first" : "not first");
        if (arguments[2] == QLatin1String("listen")) {
            if (!copy.listen([] { say("called"); }))
                return 3;
            say("listening");
        }
        return QCoreApplication::exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
