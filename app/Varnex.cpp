#include "Unit1.h"

#include "BuildInfo.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The task-bar text. No display name is set: Qt would append it to every caption.
    QApplication::setApplicationName(QStringLiteral("Varnex"));
    QApplication::setApplicationVersion(QString::fromLatin1(BuildInfo::version));
    QApplication::setOrganizationName(QStringLiteral("Corvale"));
    QApplication::setDesktopFileName(QString::fromLatin1(BuildInfo::appId));

    // Standard buttons (OK, Yes, No) speak the system's language, as the system's own
    // message boxes do; the program's texts follow its own language switch.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    TForm1 Form1;
    Form1.show();
    return application.exec();
}
