#include "app/GameCopy.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zandle"));
    QApplication::setOrganizationName(QStringLiteral("TolvaneSoftware"));
    // The program decides when it ends (pausing hides the only window).
    QApplication::setQuitOnLastWindowClosed(false);

    zandle::app::GameCopy game;
    QObject::connect(&game, &zandle::app::GameCopy::exited, &application, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    if (!game.start())
        return 1;
    return QApplication::exec();
}
