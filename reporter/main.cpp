// Tabularix_Reporter: fills report templates from the data library, on demand or on a schedule.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tabularix_Reporter");
    QMainWindow window;
    window.setWindowTitle("Tabularix_Reporter");
    window.show();
    return app.exec();
}
