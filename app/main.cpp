// The program: everything lives in the corvantile library.
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvantile"));
    return 0;
}
