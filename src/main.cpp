#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nuvra"));
    QApplication::setOrganizationName(QStringLiteral("Velmor"));
    QLabel l(QStringLiteral("Nuvra"));
    l.show();
    return app.exec();
}
