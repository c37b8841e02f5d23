#include "bench/ProgramRun.h"

#include "app/Settings.h"
#include "app/Unit1.h"
#include "app/controls/ExtComboBox.h"
#include "app/controls/InfoListBox.h"
#include "bench/AnsweringDialogs.h"
#include "bench/EventLoopGapMeter.h"
#include "bench/ProcessMemory.h"
#include "bench/SystemCallClock.h"
#include "platform/DirectoryListing.h"
#include "platform/EventLoopPollThrottle.h"
#include "platform/Folder.h"
#include "platform/FreedMemory.h"
#include "tests/support/StoreReplacementCounter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Handed to the child unchanged. The child finds its store through XDG_CONFIG_HOME, which must
// therefore already name runChild's configHome when the child is started.
extern char** environ;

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

// CLOCK_MONOTONIC is common to all processes of the machine, so a reading taken in the child can
// be subtracted from one taken in the parent.
long long monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Finds a control by object name and type, and throws on a miss so that callers can use the result
// without a null test.
template <typename Control> Control* control(TForm1& form, const char* name)
{
    Control* found = form.findChild<Control*>(QLatin1String(name));
    check(found != nullptr, std::string("no control ") + name);
    return found;
}

// A store that names the folder, so the window starts on it as a user's would.
void writeStore(const std::string& configHome, const std::string& folder, const std::string& ext)
{
    const QString path = QString::fromStdString(configHome) + QStringLiteral("/Corvale/Varnex.reg");
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the store");
    // Backslashes are doubled before quotes are escaped: a"b becomes a\"b, while the other order
    // would double the backslash just added and give a\\"b.
    const auto quoted = [](QString text) {
        return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    };
    // The three values are substituted in one call, so a folder name that itself contains "%2" is
    // not taken for a placeholder.
    file.write(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                              "[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n"
                              "\"Dir\"=\"%1\"\r\n\"Ext\"=\"%2\"\r\n\"Separator\"=\"%3\"\r\n"
                              "\"SeparatorEnable\"=dword:00000001\r\n\"Language\"=dword:00000000\r\n\r\n")
                   .arg(quoted(QString::fromStdString(folder)), quoted(QString::fromStdString(ext)), quoted(separator))
                   .toUtf8());
}

QString storePath()
{
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Corvale/Varnex.reg");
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

// Hashes lines from up to but not including to. The steps and the starting value must stay the
// same as in linesHash, since the results are compared with hashes the parent passes in.
unsigned long long listHash(InfoListBox& list, int from, int to)
{
    unsigned long long hash = 1469598103934665603ULL;
    for (int i = from; i < to; ++i) {
        for (const char byte : list.line(i).toUtf8())
            hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
        hash = (hash ^ '\n') * 1099511628211ULL;
    }
    return hash;
}

// Compared with the whole text of Edit4, so it has to follow the window's wording exactly.
// OpenedWindow also uses it to tell that the start-up listing is done.
QString countLine(int count)
{
    return QString::number(count) + QStringLiteral(" files found");
}

// Notes when the window is first painted: on screen, as far as the platform goes.
class FirstPaintWatcher : public QObject {
public:
    long long paintedNs = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Zero means not painted yet, so later paints leave the first time alone. The event is
        // always passed on, as the window must still draw itself.
        if (event->type() == QEvent::Paint && paintedNs == 0)
            paintedNs = monotonicNs();
        return QObject::eventFilter(watched, event);
    }
};

// The window as the program's entry opens it, on the store the parent wrote; returns once it
// is on screen and its start-up listing has filled it.
struct OpenedWindow {
    // Declared before the form, which holds a pointer to it: members are destroyed in reverse
    // order, so the form goes first.
    AnsweringDialogs dialogs;
    std::unique_ptr<TForm1> form;
    FirstPaintWatcher watcher;
    double windowShownMs = 0;
    double startupMs = 0;
    int startupSaves = 0;

    OpenedWindow(const ChildTask& task)
    {
        // Has to exist before the form is constructed, or a save made by the constructor would not
        // be counted.
        StoreReplacementCounter replacements(storePath());
        check(replacements.isWatching(), "cannot watch the store's folder");
        QElapsedTimer clock;
        clock.start();
        form = std::make_unique<TForm1>(&dialogs, nullptr, TForm1::StartupListing::OnceShown);
        // Covers the construction alone; showing the window and waiting for the listing come after
        // this reading.
        startupMs = seconds(clock) * 1e3;
        // Installed before show() so that the first paint cannot be missed.
        form->installEventFilter(&watcher);
        form->show();
        const QString expected = countLine(task.count);
        QLineEdit* count = control<QLineEdit>(*form, "Edit4");
        // The paint and the count line may come in either order, so both are awaited. The limit is
        // ten minutes, after which the run fails instead of hanging.
        while (watcher.paintedNs == 0 || count->text() != expected) {
            check(clock.elapsed() < 600000, "the window never showed its listing");
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        startupSaves = replacements.count();
        // The start is the parent's reading and the end the child's: spawned at 5,000,000,000 ns
        // and painted at 5,180,000,000 ns gives 180 ms.
        windowShownMs = static_cast<double>(watcher.paintedNs - task.spawnedNs) / 1e6;
        check(dialogs.shown.isEmpty(), "start-up showed: " + dialogs.shown.join(QStringLiteral(" | ")).toStdString());
    }
};

// Writes the format parseFigures reads, such as "figures save_ms=12.500000 startup_ms=80.000000".
// Pairs are split at blanks and at the first '=', so a key may contain neither.
void print(const ChildFigures& figures)
{
    std::string line = "figures";
    for (const auto& [key, value] : figures) {
        char number[64];
        std::snprintf(number, sizeof number, "%.6f", value);
        line += " " + key + "=" + number;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Start-up on the folder, a listing and a rename (or a renumbering), as a user's session,
// timed. Its peaks are the whole process's: start-up's, and the listing's and run's after it.
ChildFigures runSession(const ChildTask& task)
{
    ChildFigures figures;
    OpenedWindow window(task);
    TForm1& form = *window.form;
    figures["window_shown_ms"] = window.windowShownMs;
    figures["startup_ms"] = window.startupMs;
    figures["startup_saves"] = window.startupSaves;
    // Start-up's peak, before the benchmark's own timed collection below, which is no part
    // of a session.
    figures["startup_peak_rss_mb"] = peakResidentMb();
    AnsweringDialogs& dialogs = window.dialogs;

    control<QLineEdit>(form, "Edit2")->setText(commonName);
    control<QLineEdit>(form, "Edit3")->setText(separator);
    control<QCheckBox>(form, "SeparatorCheck")->setChecked(true);
    settle();

    // The two steps that used to make up most of the rename's wait before its first yield,
    // timed alone, before the session's memory is measured: this collection is the
    // benchmark's own, which a session does not hold beside its listing. The save changes a
    // value, as a save that leaves the store as it is skips the replacement; the rename's own
    // save puts it back.
    QElapsedTimer clock;
    control<QLineEdit>(form, "Edit3")->setText(QStringLiteral("-"));
    clock.start();
    form.SaveSettings();
    figures["save_ms"] = seconds(clock) * 1e3;
    control<QLineEdit>(form, "Edit3")->setText(separator);
    {
        const Folder directory = Folder::open(QString::fromStdString(task.folder));
        clock.start();
        const EntryNames names = listMatchingEntries(directory, QString::fromStdString(task.ext),
                                                     static_cast<std::size_t>(task.count));
        figures["collect_ms"] = seconds(clock) * 1e3;
        check(static_cast<int>(names.size()) == task.count, "the collection found " + std::to_string(names.size()));
    }
    settle();
    // The start-up's listing would serve this one while the folder's watch vouches for it: a
    // change of the folder's names (a file made and removed) has the listing read it again, as
    // the floor does.
    {
        const QString changed = QString::fromStdString(task.folder) + QStringLiteral("/changed.tmp");
        QFile made(changed);
        check(made.open(QIODevice::WriteOnly) && made.remove(), "cannot change the folder's names");
    }

    releaseFreedMemory();
    resetPeakResident();
    settle();
    const double residentBefore = residentMb();

    InfoListBox* list = control<InfoListBox>(form, "InfoList");
    EventLoopGapMeter meter;
    meter.start();
    clock.start();
    form.ExtChange();
    figures["list_s"] = seconds(clock);
    meter.stop();
    figures["list_gap_ms"] = meter.maxGapMs();
    figures["list_first_gap_ms"] = meter.firstGapMs();
    check(dialogs.shown.isEmpty(), "the listing showed: " + dialogs.shown.join(QStringLiteral(" | ")).toStdString());
    check(list->count() == task.count, "the list holds " + std::to_string(list->count()) + " lines");
    // A hash of 0 skips the check of the lines, for a child run by hand under a profiler.
    check(task.listingHash == 0 || listHash(*list, 0, task.count) == task.listingHash,
          "the list's lines are not the folder's, in order");
    check(control<QLineEdit>(form, "Edit4")->text() == countLine(task.count), "wrong count line");
    settle();

    meter.start();
    SystemCallClock::start();
    clock.start();
    if (task.mode == "renumber")
        form.RenumberFiles();
    else
        form.RenFiles();
    figures["rename_s"] = seconds(clock);
    figures["rename_end_ms"] = meter.sinceLastTurnMs();
    meter.stop();
    SystemCallClock::stop();
    figures["rename_gap_ms"] = meter.maxGapMs();
    figures["rename_first_gap_ms"] = meter.firstGapMs();
    figures["loop_gap_ms"] = meter.maxLaterGapMs();
    figures["program_stall_ms"] = meter.maxLaterProgramStallMs();
    figures["syscall_max_ms"] = SystemCallClock::longestMs();
    figures["peak_rss_mb"] = peakResidentMb();
    figures["peak_growth_mb"] = peakResidentMb() - residentBefore;
    settle();

    check(dialogs.shown.isEmpty(), "the rename showed: " + dialogs.shown.join(QStringLiteral(" | ")).toStdString());
    check(list->count() == task.count + 1, "the log holds " + std::to_string(list->count()) + " lines");
    check(task.logHash == 0 || listHash(*list, 0, task.count + 1) == task.logHash, "the log's lines are not the run's");
    // What the session keeps once the run is over, as the program itself leaves it.
    settle();
    figures["resident_after_mb"] = residentMb();
    figures["heap_after_mb"] = heapInUseMb();
    figures["process_peak_rss_mb"] = std::max(figures["startup_peak_rss_mb"], peakResidentMb());
    return figures;
}

// Start-up on the folder and its listing, then a preview of the rename: the whole process's
// peak, to set beside a listing's alone.
ChildFigures runPreview(const ChildTask& task)
{
    ChildFigures figures;
    OpenedWindow window(task);
    TForm1& form = *window.form;
    control<QLineEdit>(form, "Edit2")->setText(commonName);
    control<QLineEdit>(form, "Edit3")->setText(separator);
    control<QCheckBox>(form, "SeparatorCheck")->setChecked(true);
    settle();
    EventLoopGapMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    form.PreviewRename();
    figures["preview_s"] = seconds(clock);
    meter.stop();
    figures["preview_gap_ms"] = meter.maxGapMs();
    check(window.dialogs.shown.isEmpty(),
          "the preview showed: " + window.dialogs.shown.join(QStringLiteral(" | ")).toStdString());
    InfoListBox* list = control<InfoListBox>(form, "InfoList");
    check(list->count() > task.count, "the preview wrote " + std::to_string(list->count()) + " lines");
    return figures;
}

// Start-up on the folder and its listing, then an undo of the session's rename, from the
// record the state folder kept of it: its first gap (which carries whatever the undo reads
// before its first yield), its longest and the whole process's peak.
ChildFigures runUndo(const ChildTask& task)
{
    ChildFigures figures;
    OpenedWindow window(task);
    TForm1& form = *window.form;
    settle();
    EventLoopGapMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    form.UndoRename();
    figures["undo_s"] = seconds(clock);
    meter.stop();
    figures["undo_first_gap_ms"] = meter.firstGapMs();
    figures["undo_gap_ms"] = meter.maxGapMs();
    check(window.dialogs.shown.isEmpty(),
          "the undo showed: " + window.dialogs.shown.join(QStringLiteral(" | ")).toStdString());
    InfoListBox* list = control<InfoListBox>(form, "InfoList");
    check(list->count() == task.count + 1, "the undo wrote " + std::to_string(list->count()) + " lines");
    check(task.logHash == 0 || listHash(*list, 0, task.count + 1) == task.logHash,
          "the undo's lines are not the rename's, newest first");
    return figures;
}

// Start-up on the folder and its listing, nothing more.
ChildFigures runListing(const ChildTask& task)
{
    ChildFigures figures;
    // The constructor does all the work of this part: it returns only once the listing has filled
    // the window.
    OpenedWindow window(task);
    figures["window_shown_ms"] = window.windowShownMs;
    return figures;
}

// Types one character into ExtBox every keyIntervalMs while a listing of the folder runs,
// as a user would: each key is a key event sent to the box, and each starts a listing of
// its own inside the yields of the ones before. Every typed '*' keeps every entry matching.
ChildFigures runTyping(const ChildTask& task)
{
    ChildFigures figures;
    OpenedWindow window(task);
    TForm1& form = *window.form;
    ExtComboBox* box = control<ExtComboBox>(form, "ExtBox");
    const QString textBefore = box->currentText();
    QElapsedTimer clock;
    qint64 lastKeyNs = 0;
    qint64 lastReturnNs = 0;
    int sent = 0;
    // Declared after the variables the handlers capture by reference, so the timers are destroyed
    // before them, also when a check throws.
    std::vector<std::unique_ptr<QTimer>> keys;
    for (int i = 0; i < typedKeys; ++i) {
        auto key = std::make_unique<QTimer>();
        key->setSingleShot(true);
        key->setTimerType(Qt::PreciseTimer);
        // All delays count from about the same start: the first key is due at 30 ms and the last
        // of the 80 at 2400 ms.
        key->setInterval(keyIntervalMs * (i + 1));
        QObject::connect(key.get(), &QTimer::timeout, box, [&, box] {
            // Overwritten by every key, so it ends as the moment the last one was sent.
            lastKeyNs = clock.nsecsElapsed();
            ++sent;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
            QCoreApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
            QCoreApplication::sendEvent(box, &release);
            // sendEvent returns only after the box has handled the key, including a listing run
            // inside it. Handlers nest, so a key sent earlier can return later, and the maximum
            // keeps the last return of them all.
            lastReturnNs = std::max(lastReturnNs, clock.nsecsElapsed());
        });
        keys.push_back(std::move(key));
    }

    box->setFocus();
    clock.start();
    for (const auto& key : keys)
        key->start();
    // The first listing, in whose yields the timers begin to fire. Its return is counted too, as
    // it may come after those of the keys nested in it.
    form.ExtChange();
    lastReturnNs = std::max(lastReturnNs, clock.nsecsElapsed());
    // On a small folder the listing ends before all keys are due, so the rest are awaited here.
    // The count is tested only after processEvents has returned, by which time the handlers it ran
    // are finished.
    while (sent < typedKeys)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    // From the last key sent to the return of the last handler still at work.
    figures["typing_settle_ms"] = static_cast<double>(lastReturnNs - lastKeyNs) / 1e6;

    check(box->currentText() == textBefore + QString(typedKeys, QLatin1Char('*')),
          "ExtBox reads " + box->currentText().toStdString());
    check(control<InfoListBox>(form, "InfoList")->count() == task.count, "the typed listing is incomplete");
    check(control<QLineEdit>(form, "Edit4")->text() == countLine(task.count), "wrong count line after typing");
    return figures;
}

// Takes pairs from lines that begin with "figures" and ignores other output on stdout. A word
// without '=' is skipped, and a key that occurs twice keeps its later value.
ChildFigures parseFigures(const std::string& output)
{
    ChildFigures figures;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("figures", 0) != 0)
            continue;
        // Seven is the length of "figures"; "figures list_s=0.250000" yields list_s with 0.25.
        std::istringstream pairs(line.substr(7));
        std::string pair;
        while (pairs >> pair) {
            const size_t equals = pair.find('=');
            if (equals != std::string::npos)
                figures[pair.substr(0, equals)] = std::stod(pair.substr(equals + 1));
        }
    }
    return figures;
}

} // namespace

unsigned long long linesHash(const std::vector<std::string>& lines)
{
    unsigned long long hash = 1469598103934665603ULL;
    for (const std::string& line : lines) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would change the upper bits of the hash. The multiplication wraps modulo 2^64, as
        // unsigned arithmetic defines.
        for (const char byte : line)
            hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
        // The newline marks where a line ends, so "ab", "c" and "a", "bc" feed different bytes
        // into the hash.
        hash = (hash ^ '\n') * 1099511628211ULL;
    }
    return hash;
}

bool isChildInvocation(int argc, char* argv[])
{
    return argc > 1 && std::strcmp(argv[1], "--child") == 0;
}

int childMain(int argc, char* argv[])
{
    if (argc != 9) {
        std::fprintf(stderr, "varnex_bench --child: wrong arguments\n");
        return 2;
    }
    ChildTask task;
    task.mode = argv[2];
    task.folder = argv[3];
    task.count = std::atoi(argv[4]);
    task.ext = argv[5];
    task.listingHash = std::stoull(argv[6]);
    task.logHash = std::stoull(argv[7]);
    task.spawnedNs = std::stoll(argv[8]);

    // As the program's entry does: the allocator's setting, the application, its poll
    // throttle, the window, shown.
    returnLargeBlocksWhenFreed();
    static char name[] = "Varnex";
    char* qtArguments[] = {name, nullptr};
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, qtArguments);
    const EventLoopPollThrottle pollThrottle;
    QApplication::setApplicationName(QStringLiteral("Varnex"));
    QApplication::setOrganizationName(QStringLiteral("Corvale"));
    try {
        ChildFigures figures = task.mode == "session" || task.mode == "renumber" ? runSession(task)
                               : task.mode == "typing"                           ? runTyping(task)
                               : task.mode == "preview"                          ? runPreview(task)
                               : task.mode == "undo"                             ? runUndo(task)
                                                                                 : runListing(task);
        figures.try_emplace("process_peak_rss_mb", peakResidentMb());
        print(figures);
        return 0;
    } catch (const std::exception& error) {
        std::printf("error %s\n", error.what());
        std::fflush(stdout);
        return 1;
    }
}

ChildFigures runChild(const std::string& configHome, ChildTask task)
{
    writeStore(configHome, task.folder, task.ext);
    int output[2];
    check(::pipe2(output, O_CLOEXEC) == 0, "cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const std::string count = std::to_string(task.count);
    const std::string listingHash = std::to_string(task.listingHash);
    const std::string logHash = std::to_string(task.logHash);
    task.spawnedNs = monotonicNs();
    const std::string spawned = std::to_string(task.spawnedNs);
    std::string self = "/proc/self/exe";
    std::vector<char*> arguments{self.data(),
                                 const_cast<char*>("--child"),
                                 task.mode.data(),
                                 task.folder.data(),
                                 const_cast<char*>(count.c_str()),
                                 task.ext.data(),
                                 const_cast<char*>(listingHash.c_str()),
                                 const_cast<char*>(logHash.c_str()),
                                 const_cast<char*>(spawned.c_str()),
                                 nullptr};
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        const bool overridden = std::any_of(task.environment.begin(), task.environment.end(),
                                            [&name](const std::string& o) { return o.rfind(name + "=", 0) == 0; });
        if (!overridden)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), task.environment.begin(), task.environment.end());
    std::vector<char*> environmentPointers;
    environmentPointers.reserve(environment.size() + 1);
    for (std::string& entry : environment)
        environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    pid_t child = 0;
    const int spawnError = ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, arguments.data(),
                                         environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawnError != 0) {
        ::close(output[0]);
        throw std::runtime_error("cannot start the child: " + std::string(std::strerror(spawnError)));
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (const size_t error = text.find("error "); error != std::string::npos)
        throw std::runtime_error(task.mode + ": " + text.substr(error + 6, text.find('\n', error) - error - 6));
    check(WIFEXITED(status) && WEXITSTATUS(status) == 0, task.mode + ": the child failed");
    ChildFigures figures = parseFigures(text);
    check(!figures.empty(), task.mode + ": the child reported nothing");
    return figures;
}
