/*
 * Measures how soon the preview window catches up with typing, each mode in a process of its own
 * so that its peak memory is not mixed with another's. For each size, previewWindowBench fills a
 * scratch folder, writes the store that names it and calls runChild, which starts this same
 * executable again. The child enters previewWindowChildMain, drives a real TForm1 and prints
 * key=value lines to a pipe, from which the parent builds its Figures. A caller must ask
 * isPreviewWindowChild before isPreviewWindowBench, whose prefix test also matches the child's
 * flag.
 */
#include "bench/PreviewWindowRun.h"

#include "app/PreviewTableModel.h"
#include "app/PreviewWindow.h"
#include "app/Settings.h"
#include "app/Unit1.h"
#include "bench/AnsweringDialogs.h"
#include "bench/BareBaseline.h"
#include "bench/EventLoopGapMeter.h"
#include "bench/ProcessMemory.h"
#include "platform/EventLoopPollThrottle.h"
#include "platform/FreedMemory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* const ChildFlag = "--preview-window-child";
const QString TypedName = QStringLiteral("Trip2027");
constexpr int KeyIntervalMs = 30;

void check(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// The folder reaches the window through the store's "Dir" value. The path hangs on
// XDG_CONFIG_HOME, which must be set beforehand; runChild hands its environment on unchanged, so
// the child sees the same one.
void writeStore(const std::string& folder)
{
    const QString path = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Corvale/Varnex.reg");
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the store");
    file.write(
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n\"Dir\"=\""
        + QByteArray::fromStdString(folder)
        + "\"\r\n\"Ext\"=\"jpg\"\r\n\"Separator\"=\"_\"\r\n\"SeparatorEnable\"=dword:00000001\r\n"
          "\"Language\"=dword:00000000\r\n\r\n");
}

using Figures = std::map<std::string, double>;

// Returns what the child printed, or throws with the child's own message when it reported an
// error.
Figures runChild(const std::string& mode, const std::string& folder, int count)
{
    int output[2];
    check(::pipe(output) == 0, "cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    // posix_spawn takes non-const char pointers, hence these local copies, which must live until
    // the call returns. Program, flag, mode, folder and count make the argc of 5 that
    // isPreviewWindowChild asks for.
    std::string self = "/proc/self/exe";
    std::string flag = ChildFlag;
    std::string modeArgument = mode;
    std::string folderArgument = folder;
    std::string countArgument = std::to_string(count);
    char* arguments[] = {self.data(),           flag.data(),          modeArgument.data(),
                         folderArgument.data(), countArgument.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    check(spawned == 0, "cannot start the child");
    std::string text;
    char buffer[4096];
    // End of file comes only because the parent has closed its own write end. Reading to the end
    // before waitpid matters too: a child with more output than the pipe holds would otherwise
    // block while the parent waited for it.
    for (ssize_t got = 0; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Looked for before the exit status, as a failed child also exits with 1 and the general
    // message would hide its reason.
    if (const std::size_t error = text.find("error "); error != std::string::npos)
        throw std::runtime_error(mode + ": " + text.substr(error + 6));
    check(WIFEXITED(status) && WEXITSTATUS(status) == 0, mode + ": the child failed");
    Figures figures;
    std::istringstream pairs(text);
    // Splits at white space, then at the first '=': "peak_rss_mb=412.500" becomes the key
    // peak_rss_mb with the value 412.5. Words without '=' are skipped.
    for (std::string pair; pairs >> pair;)
        if (const std::size_t equals = pair.find('='); equals != std::string::npos)
            figures[pair.substr(0, equals)] = std::stod(pair.substr(equals + 1));
    return figures;
}

// The window shown and its listing of the folder done, as a user finds it.
std::unique_ptr<TForm1> openedWindow(AnsweringDialogs& dialogs, int count)
{
    auto form = std::make_unique<TForm1>(&dialogs, nullptr, TForm1::StartupListing::OnceShown);
    form->show();
    const QString expected = QStringLiteral("%1 files found").arg(count);
    auto* countLine = form->findChild<QLineEdit*>(QStringLiteral("Edit4"));
    QElapsedTimer clock;
    clock.start();
    // The count line is the sign that the listing is complete; the wait gives up after 600000 ms,
    // ten minutes.
    while (countLine->text() != expected) {
        check(clock.elapsed() < 600000, "the window never showed its listing");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return form;
}

// Sleeps between events instead of spinning. The deadline is tested only between rounds of event
// processing, so the condition must be one that events bring about.
void waitUntil(const std::function<bool()>& done, const char* what)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        check(clock.elapsed() < 600000, what);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// Opens the preview window, then types a new common name a key every 30 ms, each key from a
// timer of its own, so that each one supersedes the preview the keys before it started.
Figures runPreview(int count, PreviewRequest::Kind kind)
{
    // Declared before the form, which is given its address, so that it is destroyed after it.
    AnsweringDialogs dialogs;
    std::unique_ptr<TForm1> form = openedWindow(dialogs, count);
    Figures figures;
    figures["listing_rss_mb"] = residentMb();
    QElapsedTimer clock;
    clock.start();
    form->OpenPreviewWindow(kind);
    PreviewWindow* preview = form->previewWindow();
    waitUntil([preview] { return preview->settled(); }, "the preview never settled");
    figures["preview_window_open_ms"] = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    auto* edit = form->findChild<QLineEdit*>(QStringLiteral("Edit2"));
    edit->setFocus();
    // With the old name selected, the first key replaces it; otherwise the typed text would be
    // added to it and the check on Edit2 would fail.
    edit->selectAll();
    qint64 lastKeyNs = 0;
    qint64 lastResetNs = 0;
    int sent = 0;
    // Each reset overwrites the stamp, so what remains at the end is the moment the table last
    // changed.
    QObject::connect(preview->model(), &QAbstractItemModel::modelReset, preview,
                     [&] { lastResetNs = clock.nsecsElapsed(); });
    std::vector<std::unique_ptr<QTimer>> keys;
    for (int i = 0; i < TypedName.size(); ++i) {
        auto key = std::make_unique<QTimer>();
        key->setSingleShot(true);
        key->setTimerType(Qt::PreciseTimer);
        // All timers start together, so the eight keys fall due at 30, 60 and so on to 240 ms. A
        // stall delays a key's delivery but does not move the later keys' due times.
        key->setInterval(KeyIntervalMs * (i + 1));
        // The index is copied because the loop's variable is gone by the time the timer fires; the
        // stamps and the counter are shared by reference.
        QObject::connect(key.get(), &QTimer::timeout, edit, [&, edit, i] {
            const QString text(TypedName[i]);
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
            QCoreApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
            QCoreApplication::sendEvent(edit, &release);
            // Taken once both events are handled, so the settle time leaves out work done inside
            // them; the gap meter runs across that work.
            lastKeyNs = clock.nsecsElapsed();
            ++sent;
        });
        keys.push_back(std::move(key));
    }
    EventLoopGapMeter gaps;
    // Restarted before any key can fire, so that both stamps count from the same zero.
    clock.restart();
    gaps.start();
    for (const auto& key : keys)
        key->start();
    // The preview had already settled after opening, so settled() alone could end the wait before
    // the first key; the count of sent keys rules that out.
    waitUntil([&] { return sent == TypedName.size() && preview->settled(); }, "the typed preview never settled");
    gaps.stop();
    figures["preview_window_settle_ms"] = static_cast<double>(lastResetNs - lastKeyNs) / 1e6;
    figures["preview_window_max_gap_ms"] = gaps.maxGapMs();

    check(edit->text() == TypedName, "Edit2 reads " + edit->text().toStdString());
    const PreviewTableModel* model = preview->model();
    check(model->rowCount() == count, "the table holds " + std::to_string(model->rowCount()) + " rows");
    // The last row shows that the table is filled to its end from the final name: with 100000
    // entries it must read "Trip2027_100000.jpg", its separator and extension being those in the
    // store.
    check(model->cellText(count - 1, 1) == TypedName + QStringLiteral("_%1.jpg").arg(count),
          "the last row reads " + model->cellText(count - 1, 1).toStdString());
    check(dialogs.shown.isEmpty(), "a message box was shown");
    return figures;
}

// Adds no figures of its own: the caller's peak_rss_mb after it is the baseline for the preview's
// ratio.
Figures runListing(int count)
{
    AnsweringDialogs dialogs;
    const std::unique_ptr<TForm1> form = openedWindow(dialogs, count);
    return {};
}

} // namespace

bool isPreviewWindowBench(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--preview-window", 16) == 0)
            return true;
    return false;
}

bool isPreviewWindowChild(int argc, char* argv[])
{
    return argc == 5 && std::strcmp(argv[1], ChildFlag) == 0;
}

int previewWindowChildMain(int argc, char* argv[])
{
    (void)argc;
    const std::string mode = argv[2];
    const int count = std::atoi(argv[4]);
    returnLargeBlocksWhenFreed();
    // QApplication keeps references to the count and the arguments, so they must outlive it.
    static char name[] = "Varnex";
    char* qtArguments[] = {name, nullptr};
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, qtArguments);
    const EventLoopPollThrottle pollThrottle;
    QApplication::setApplicationName(QStringLiteral("Varnex"));
    QApplication::setOrganizationName(QStringLiteral("Corvale"));
    try {
        Figures figures = mode == "preview"       ? runPreview(count, PreviewRequest::Kind::Rename)
                          : mode == "renumbering" ? runPreview(count, PreviewRequest::Kind::Renumbering)
                                                  : runListing(count);
        // A high-water mark, so it still covers the window that was destroyed when the run
        // returned.
        figures["peak_rss_mb"] = peakResidentMb();
        for (const auto& [key, value] : figures)
            std::printf("%s=%.3f\n", key.c_str(), value);
        return 0;
    } catch (const std::exception& error) {
        // Goes to standard output, not standard error, because runChild searches the pipe for this
        // prefix.
        std::printf("error %s\n", error.what());
        return 1;
    }
}

int previewWindowBench(int argc, char* argv[])
{
    std::string under = "/tmp";
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // "--preview-window=5000,20000" gives the sizes 5000 and 20000. An argument without
        // leading dashes is the folder to work under, the last one winning, and other flags are
        // passed over.
        if (argument.rfind("--preview-window=", 0) == 0) {
            std::istringstream sizes(argument.substr(17));
            for (std::string size; std::getline(sizes, size, ',');)
                counts.push_back(std::stoi(size));
        } else if (argument.rfind("--", 0) != 0) {
            under = argument;
        }
    }
    if (counts.empty())
        counts = {100000, 1000000};
    for (const int count : counts) {
        std::string scratch = under + "/varnex-preview-XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so scratch holds the real path
        // from here on.
        if (!::mkdtemp(scratch.data())) {
            std::printf("preview_window entries=%d error=\"no scratch folder\"\n", count);
            return 1;
        }
        const std::string folder = scratch + "/Holiday";
        ::mkdir(folder.c_str(), 0755);
        // A failure is printed for its size only: the clean-up below still runs and the next size
        // follows.
        try {
            bare::createEntries(folder, count, "Img_", "JPG");
            writeStore(folder);
            const Figures listing = runChild("listing", folder, count);
            const Figures preview = runChild("preview", folder, count);
            // With a listing peak of 300 MB and a preview peak of 450 MB the ratio printed is
            // 1.50. A figure the child did not report makes at() throw, which ends up in the catch
            // below.
            const double listingPeak = listing.at("peak_rss_mb");
            std::printf("preview_window entries=%d preview_window_settle_ms=%.1f preview_window_max_gap_ms=%.2f "
                        "preview_window_peak_rss_mb=%.1f listing_peak_rss_mb=%.1f preview_window_peak_ratio=%.2f "
                        "preview_window_open_ms=%.1f\n",
                        count, preview.at("preview_window_settle_ms"), preview.at("preview_window_max_gap_ms"),
                        preview.at("peak_rss_mb"), listingPeak, preview.at("peak_rss_mb") / listingPeak,
                        preview.at("preview_window_open_ms"));
            const Figures renumbering = runChild("renumbering", folder, count);
            std::printf("preview_window_renumbering entries=%d settle_ms=%.1f max_gap_ms=%.2f peak_rss_mb=%.1f\n",
                        count, renumbering.at("preview_window_settle_ms"), renumbering.at("preview_window_max_gap_ms"),
                        renumbering.at("peak_rss_mb"));
        } catch (const std::exception& error) {
            std::printf("preview_window entries=%d error=\"%s\"\n", count, error.what());
        }
        std::fflush(stdout);
        // The inner folder goes first, since rmdir removes only an empty directory.
        bare::removeFlatFolder(folder);
        ::rmdir(scratch.c_str());
    }
    return 0;
}
