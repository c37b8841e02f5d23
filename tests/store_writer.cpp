// Saves the settings through the real main window, offscreen, over and over, so that a
// parent can kill it in the middle of a save or run two of it at once.
//
// usage: store_writer <tag> <seconds>
//
// Each save writes Dir and Ext := "<tag>-<n>" (n counting the saves from 0), the
// separator := the tag's first letter in lower case, the separator switch on, and
// Language := 1 for a tag starting with "R", else 0. Prints "ready" after the first save
// and, after <seconds> (0: until killed), "saved <n>" with the number of the last save.
// The store lives wherever XDG_CONFIG_HOME points.

#include "app/Settings.h"
#include "app/Unit1.h"
#include "platform/Registry.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>

namespace {

void report(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fputs("usage: store_writer <tag> <seconds>\n", stderr);
        return 2;
    }
    const QString& tag = args.at(1);
    const qint64 runFor = args.at(2).toLongLong() * 1000;

    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    form.findChild<QCheckBox*>(QStringLiteral("SeparatorCheck"))->setChecked(true);
    form.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(tag.left(1).toLower());
    form.Language = tag.startsWith(QLatin1Char('R')) ? InterfaceLanguage::Russian : InterfaceLanguage::English;
    if (!dialogs.shown.isEmpty()) {
        std::fprintf(stderr, "start-up showed: %s\n", qPrintable(dialogs.shown.first().text));
        return 3;
    }

    QElapsedTimer clock;
    clock.start();
    for (qint64 n = 0;; ++n) {
        Dir = Ext = tag + QLatin1Char('-') + QString::number(n);
        try {
            form.SaveSettings();
        } catch (const ERegistryException& error) {
            std::fprintf(stderr, "save %lld: %s\n", static_cast<long long>(n), qPrintable(error.message()));
            return 1;
        }
        if (n == 0)
            report("ready");
        // Two saves at least: under load the other instance can hold the lock for most of
        // the time, and a test of saving at once needs both to have saved more than once.
        if (runFor > 0 && clock.elapsed() >= runFor && n > 0) {
            report("saved " + QByteArray::number(n));
            return 0;
        }
    }
}
