/*
 * Times the start of the window and the saving of its settings when the store holds 120,001 keys.
 * runLargeStore points XDG_CONFIG_HOME at a temporary folder, writes the text from largeStore
 * there, and builds and saves a form. It then restores the variable and checks that no warning or
 * error was shown and that the other keys survived.
 */
#include "bench/LargeStore.h"

#include "app/Unit1.h"
#include "bench/AnsweringDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

constexpr int OtherKeys = 120000;

QByteArray largeStore()
{
    QByteArray text = "Windows Registry Editor Version 5.00\r\n\r\n";
    // Each key line takes 31 bytes, 3.72 million in all, so the loop stays within the reserved 4
    // MB.
    text.reserve(qsizetype{4} * 1024 * 1024);
    for (int i = 0; i < OtherKeys; ++i)
        text += "[HKEY_CURRENT_USER\\Key" + QByteArray::number(i).rightJustified(6, '0') + "]\r\n";
    text += "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n"
            "\"DisplayName\"=\"Varnex\"\r\n\"Version\"=\"2.0\"\r\n\"SiteURL\"=\"https://www.example.org/\"\r\n"
            "\"Dir\"=\"/tmp\"\r\n\"Ext\"=\"jpg\"\r\n\"SeparatorEnable\"=dword:00000001\r\n"
            "\"Separator\"=\"_\"\r\n\"Language\"=dword:00000000\r\n";
    return text;
}

double elapsedMs(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

LargeStoreFigures runLargeStore()
{
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    const QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    const QString storePath = configHome.path() + QStringLiteral("/Corvale/Varnex.reg");
    QDir().mkpath(configHome.path() + QStringLiteral("/Corvale"));
    const QByteArray store = largeStore();
    QFile file(storePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(store) != store.size())
        throw std::runtime_error("cannot write the large store");
    // Closing flushes the file, so that the form finds the whole store.
    file.close();

    LargeStoreFigures figures;
    figures.storeMb = double(store.size()) / (1024.0 * 1024.0);
    figures.keys = OtherKeys + 1;
    AnsweringDialogs dialogs;
    {
        QElapsedTimer clock;
        clock.start();
        // The form lives only in this block and is gone before the variable is restored and the
        // file checked.
        TForm1 form(&dialogs);
        figures.startMs = elapsedMs(clock);
        clock.restart();
        form.SaveSettings();
        figures.saveMs = elapsedMs(clock);
    }
    qputenv("XDG_CONFIG_HOME", savedConfigHome);
    if (!dialogs.shown.isEmpty())
        throw std::runtime_error("the window showed: " + dialogs.shown.first().toStdString());
    QFile saved(storePath);
    // Everything ahead of the program's own key must be byte for byte the same; what follows may
    // differ after a save.
    if (!saved.open(QIODevice::ReadOnly)
        || !saved.readAll().startsWith(store.first(store.indexOf("[HKEY_CURRENT_USER\\SOFTWARE"))))
        throw std::runtime_error("the large store lost its other keys");
    return figures;
}
