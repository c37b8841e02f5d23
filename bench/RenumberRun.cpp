/*
 * Times RenFiles and RenumberFiles on two temporary folders filled alike and prints both results
 * with their ratio. Each handler gets a folder of its own because a run changes the names the
 * other should start from. runIn opens a form, sets its fields and lists the folder before the
 * clock starts, so that only the handler is measured.
 */
#include "bench/RenumberRun.h"

#include "app/RenameRules.h"
#include "app/Settings.h"
#include "app/Unit1.h"
#include "app/controls/ExtComboBox.h"
#include "bench/AnsweringDialogs.h"
#include "bench/EventLoopGapMeter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

void fill(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        // Half the entries already carry a number in the target form: i = 4 gives Holiday, "_" and
        // number 3 through numberedName, while i = 5 gives DSC_000005.JPG.
        const QString name = i % 2 ? QStringLiteral("DSC_%1.JPG").arg(i, 6, 10, QLatin1Char('0'))
                                   : numberedName(QStringLiteral("Holiday"), QStringLiteral("_"), i / 2 + 1,
                                                  QStringLiteral("jpg"));
        const int fd = ::open(QFile::encodeName(folder + QLatin1Char('/') + name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

struct Timed {
    double seconds = 0;
    double firstGapMs = 0;
    double maxGapMs = 0;
};

template <typename Handler> Timed runIn(const QString& folder, Handler handler)
{
    AnsweringDialogs dialogs;
    TForm1 form(&dialogs);
    // Set after the form is constructed, because the constructor loads the stored settings; the
    // ExtChange below then lists this folder.
    Dir = folder;
    form.findChild<ExtComboBox*>(QStringLiteral("ExtBox"))->setProgramText(QStringLiteral("jpg"));
    form.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("Holiday"));
    form.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("_"));
    form.findChild<QCheckBox*>(QStringLiteral("SeparatorCheck"))->setChecked(true);
    form.show();
    form.ExtChange();
    QCoreApplication::processEvents();
    EventLoopGapMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    (form.*handler)();
    // The time is read before the meter stops, but the gaps only afterwards, since stop() closes
    // the last interval and may raise the maximum.
    Timed timed{clock.nsecsElapsed() / 1e9, 0, 0};
    meter.stop();
    timed.firstGapMs = meter.firstGapMs();
    timed.maxGapMs = meter.maxGapMs();
    return timed;
}

} // namespace

void printRenumberFigures(const std::string& under, int count)
{
    const QTemporaryDir renamed(QString::fromStdString(under) + QStringLiteral("/varnex-renumber-XXXXXX"));
    const QTemporaryDir renumbered(QString::fromStdString(under) + QStringLiteral("/varnex-renumber-XXXXXX"));
    fill(renamed.path(), count);
    fill(renumbered.path(), count);
    const Timed rename = runIn(renamed.path(), &TForm1::RenFiles);
    const Timed renumber = runIn(renumbered.path(), &TForm1::RenumberFiles);
    // A ratio above 1 means that renumbering took longer: 0.6 s against 0.5 s prints 1.20.
    std::printf("renumber entries=%d half_numbered rename_s=%.3f renumber_s=%.3f renumber_ratio=%.2f "
                "rename_first_gap_ms=%.2f renumber_first_gap_ms=%.2f rename_max_gap_ms=%.2f "
                "renumber_max_gap_ms=%.2f\n",
                count, rename.seconds, renumber.seconds, renumber.seconds / rename.seconds, rename.firstGapMs,
                renumber.firstGapMs, rename.maxGapMs, renumber.maxGapMs);
    std::fflush(stdout);
}
