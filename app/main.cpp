// The program: start-up prepares everything and shows the main window; the
// program then lives in the events of its windows.
#include "shell/Startup.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvantile"));
    QApplication::setQuitOnLastWindowClosed(true);
    Main();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return app.exec();
    return 0;
}
