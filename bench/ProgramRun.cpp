#include "ProgramRun.h"

#include "AnsweringDialogs.h"
#include "BareBaseline.h"
#include "DirectoryHandle.h"
#include "DirectoryListing.h"
#include "EventLoopGapMeter.h"
#include "ExtComboBox.h"
#include "InfoListBox.h"
#include "ProcessMemory.h"
#include "Settings.h"
#include "StoreReplacementCounter.h"
#include "Unit1.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

const QString commonName = QStringLiteral("Holiday");
const QString separator = QStringLiteral("_");
constexpr int typedKeys = 80;
constexpr int keyIntervalMs = 30;

void check(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error(what);
}

template <typename Control> Control* control(TForm1& form, const char* name)
{
    Control* found = form.findChild<Control*>(QLatin1String(name));
    check(found != nullptr, std::string("no control ") + name);
    return found;
}

QString storePath()
{
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Corvale/Varnex.reg");
}

// A store that names the folder, so the window starts on it as a user's would.
void writeStore(const QString& folder, const QString& ext)
{
    const QString path = storePath();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the store");
    const auto quoted = [](QString text) {
        return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    };
    file.write(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                              "[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n"
                              "\"Dir\"=\"%1\"\r\n\"Ext\"=\"%2\"\r\n\"Separator\"=\"%3\"\r\n"
                              "\"SeparatorEnable\"=dword:00000001\r\n\"Language\"=dword:00000000\r\n\r\n")
                   .arg(quoted(folder), quoted(ext), quoted(separator))
                   .toUtf8());
}

// Lets the window settle: whatever is pending, including a frame's worth of timers, runs.
void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double seconds(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

void checkListing(TForm1& form, int count, const std::vector<std::string>* expectedOrder)
{
    InfoListBox* list = control<InfoListBox>(form, "InfoList");
    check(list->count() == count, "the list holds " + std::to_string(list->count()) + " lines");
    if (expectedOrder) {
        for (int i = 0; i < count; ++i)
            check(list->line(i) == QString::fromStdString((*expectedOrder)[static_cast<size_t>(i)]),
                  "list line " + std::to_string(i) + " is " + list->line(i).toStdString());
    }
    const QString countLine = control<QLineEdit>(form, "Edit4")->text();
    check(countLine == QString::number(count) + QStringLiteral(" files found"),
          "the count line reads " + countLine.toStdString());
}

// Types one character into ExtBox every keyIntervalMs while a listing of the folder runs,
// as a user would: each key is a key event sent to the box, and each starts a listing of
// its own inside the yields of the ones before. Every typed '*' keeps every entry matching.
void typeDuringListing(TForm1& form, int count, ProgramFigures& figures)
{
    ExtComboBox* box = control<ExtComboBox>(form, "ExtBox");
    const QString textBefore = box->currentText();
    QElapsedTimer clock;
    qint64 lastKeyNs = 0;
    qint64 lastReturnNs = 0;
    int sent = 0;
    std::vector<std::unique_ptr<QTimer>> keys;
    for (int i = 0; i < typedKeys; ++i) {
        auto key = std::make_unique<QTimer>();
        key->setSingleShot(true);
        key->setTimerType(Qt::PreciseTimer);
        key->setInterval(keyIntervalMs * (i + 1));
        QObject::connect(key.get(), &QTimer::timeout, box, [&, box] {
            lastKeyNs = clock.nsecsElapsed();
            ++sent;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
            QCoreApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
            QCoreApplication::sendEvent(box, &release);
            lastReturnNs = std::max(lastReturnNs, clock.nsecsElapsed());
        });
        keys.push_back(std::move(key));
    }

    box->setFocus();
    resetPeakResident();
    clock.start();
    for (const auto& key : keys)
        key->start();
    form.ExtChange();
    lastReturnNs = std::max(lastReturnNs, clock.nsecsElapsed());
    while (sent < typedKeys)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    figures.typingPeakMb = peakResidentMb();
    figures.typingSettleMs = static_cast<double>(lastReturnNs - lastKeyNs) / 1e6;

    check(box->currentText() == textBefore + QString(typedKeys, QLatin1Char('*')),
          "ExtBox reads " + box->currentText().toStdString());
    checkListing(form, count, nullptr);
}

} // namespace

ProgramFigures runProgram(const QString& folder, int count, const std::vector<std::string>& expectedOrder,
                          const std::string& stem, const std::string& ext)
{
    const QString extension = QString::fromStdString(ext);
    const QString lowerExt = extension.toLower();
    writeStore(folder, lowerExt);
    ProgramFigures figures;
    QElapsedTimer clock;

    AnsweringDialogs dialogs;
    StoreReplacementCounter replacements(storePath());
    check(replacements.isWatching(), "cannot watch the store's folder");
    clock.start();
    TForm1 form(&dialogs);
    figures.startupMs = seconds(clock) * 1e3;
    figures.startupSaves = replacements.count();
    check(dialogs.shown.isEmpty(), "start-up showed: " + dialogs.shown.join(QStringLiteral(" | ")).toStdString());

    // Set what the store would give, for a store that does not persist.
    Dir = folder;
    control<ExtComboBox>(form, "ExtBox")->setProgramText(lowerExt);
    control<QLineEdit>(form, "Edit2")->setText(commonName);
    control<QLineEdit>(form, "Edit3")->setText(separator);
    control<QCheckBox>(form, "SeparatorCheck")->setChecked(true);
    form.show();
    settle();

    bare::createEntries(folder.toStdString(), count, stem, ext);
    releaseFreedMemory();
    resetPeakResident();
    settle();
    const double residentBefore = residentMb();

    InfoListBox* list = control<InfoListBox>(form, "InfoList");
    EventLoopGapMeter meter;

    meter.start();
    clock.start();
    form.ExtChange();
    figures.listSeconds = seconds(clock);
    meter.stop();
    figures.listMaxGapMs = meter.maxGapMs();
    figures.listFirstGapMs = meter.firstGapMs();

    check(dialogs.shown.isEmpty(), "the listing showed: " + dialogs.shown.join(QStringLiteral(" | ")).toStdString());
    checkListing(form, count, &expectedOrder);
    settle();

    // The two steps that make up most of the rename's wait before its first yield, timed
    // alone. The save changes a value, as a save that leaves the store as it is skips the
    // replacement; the rename's own save puts it back.
    control<QLineEdit>(form, "Edit3")->setText(QStringLiteral("-"));
    clock.start();
    form.SaveSettings();
    figures.saveMs = seconds(clock) * 1e3;
    control<QLineEdit>(form, "Edit3")->setText(separator);
    {
        const DirectoryHandle directory = DirectoryHandle::open(folder);
        clock.start();
        const EntryNames names = listMatchingEntries(directory.fd(), lowerExt, static_cast<std::size_t>(count));
        figures.collectMs = seconds(clock) * 1e3;
        check(static_cast<int>(names.size()) == count, "the collection found " + std::to_string(names.size()));
    }
    settle();

    meter.start();
    clock.start();
    form.RenFiles();
    figures.renameSeconds = seconds(clock);
    figures.renameEndMs = meter.sinceLastTurnMs();
    meter.stop();
    figures.renameMaxGapMs = meter.maxGapMs();
    figures.renameFirstGapMs = meter.firstGapMs();
    figures.renameLaterGapMs = meter.maxLaterGapMs();
    figures.peakMb = peakResidentMb();
    figures.peakGrowthMb = figures.peakMb - residentBefore;
    settle();

    check(dialogs.shown.isEmpty(), "the rename showed: " + dialogs.shown.join(QStringLiteral(" | ")).toStdString());
    check(list->count() == count + 1, "the log holds " + std::to_string(list->count()) + " lines");
    std::vector<std::string> expectedNames;
    expectedNames.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string newName = commonName.toStdString() + separator.toStdString() + bare::formatNumber(i + 1) + "."
                                    + lowerExt.toStdString();
        expectedNames.push_back(newName);
        const QString expectedLine = QString::fromStdString(expectedOrder[static_cast<size_t>(i)] + "..." + newName
                                                            + " - Ok");
        check(list->line(i) == expectedLine, "log line " + std::to_string(i) + " is " + list->line(i).toStdString());
    }
    check(list->line(count) == QString::number(count) + QStringLiteral(" file(s) were renamed, 0 skipped."),
          "wrong summary: " + list->line(count).toStdString());

    std::vector<std::string> actualNames = bare::entriesOf(folder.toStdString());
    std::sort(actualNames.begin(), actualNames.end());
    std::sort(expectedNames.begin(), expectedNames.end());
    check(actualNames == expectedNames, "the folder does not hold the numbered names");

    list->clear();
    releaseFreedMemory();
    settle();
    typeDuringListing(form, count, figures);
    return figures;
}
