#include "Unit1.h"

#include "BuildInfo.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The task-bar text. No display name is set: Qt would append it to every caption.
    QApplication::setApplicationName(QStringLiteral("Varnex"));
    QApplication::setApplicationVersion(QString::fromLatin1(BuildInfo::version));
    QApplication::setOrganizationName(QStringLiteral("Corvale"));
    QApplication::setDesktopFileName(QStringLiteral("Varnex"));

    TForm1 Form1;
    Form1.show();
    return application.exec();
}
