// Lists and renames 1,000, 10,000 and 100,000 entries (and 1,000,000 on request) with a
// floor of plain system calls and with the real main window, and prints one line of
// figures per size.
//
//   varnex_bench [folder] [count...] [--million] [--rounds=R] [--display=:N]
//   varnex_bench [folder] --renumber=N [--rounds=R]   (the renumbering beside a rename, bench/RenumberRun.h)
//
// folder: where the scratch folders go, /tmp by default. Each size runs R rounds (5 by
// default), each on fresh folders, the floor and the program taking turns at going first;
// every figure printed is the median of the rounds', followed by each round's value.
// --display: the window is also started on that X display, for the time it takes to show.
// The program's part of each round runs in processes of its own (the benchmark started
// again with --child), so that its memory is measured alone (bench/ProgramRun.h).
// A last line times start-up and one save with a large store (bench/LargeStore.h).

#include "bench/BareBaseline.h"
#include "bench/DateOrderRun.h"
#include "bench/LargeStore.h"
#include "bench/ProcessMemory.h"
#include "bench/PreviewWindowRun.h"
#include "bench/ProgramRun.h"
#include "bench/RenumberRun.h"
#include "bench/RoundReport.h"
#include "platform/EventLoopPollThrottle.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string stem = "Img_";
const std::string ext = "JPG";

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The floor: the folder read, its matching names ordered, and those very names renamed.
RoundFigures runFloor(const std::string& folder, int count, const std::vector<std::string>& order)
{
    bare::createEntries(folder, count, stem, ext);
    bare::createNamed(folder, bare::decoyNames(count, stem));
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        throw std::runtime_error("cannot open " + folder);
    RoundFigures figures;

    auto start = std::chrono::steady_clock::now();
    const EntryNames names = bare::floorList(directory, ext);
    figures["floor_list_s"] = secondsSince(start);

    start = std::chrono::steady_clock::now();
    double longestMs = 0;
    const int renamed = bare::floorRename(directory, names, "Holiday", "_", "jpg", &longestMs);
    figures["floor_rename_s"] = secondsSince(start);
    figures["floor_rename_max_ms"] = longestMs;
    ::close(directory);

    if (static_cast<int>(names.size()) != count || renamed != count)
        throw std::runtime_error("the floor listed " + std::to_string(names.size()) + " and renamed "
                                 + std::to_string(renamed) + " of " + std::to_string(count));
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != QByteArrayView(order[i]))
            throw std::runtime_error("the floor's order differs from the expected one at " + order[i]);
    }
    return figures;
}

std::string makeScratchFolder(const std::string& under)
{
    std::string pattern = under + "/varnex-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder under " + under);
    return pattern;
}

// The program's part of a round, each step in a process of its own: a session (start-up on
// the folder, a listing, a rename), then on the renamed entries a start-up and listing
// alone, a start-up with typing during a listing, and a start-up with a preview; and, given
// a display, a start-up and listing on it; last, a start-up and the undo of the rename.
RoundFigures runProgramPart(const std::string& configHome, const std::string& folder, int count,
                            const std::vector<std::string>& order, const std::string& display)
{
    bare::createEntries(folder, count, stem, ext);
    const std::vector<std::string> decoys = bare::decoyNames(count, stem);
    bare::createNamed(folder, decoys);
    std::vector<std::string> log;
    std::vector<std::string> newNames;
    log.reserve(order.size() + 1);
    newNames.reserve(order.size() + decoys.size());
    for (size_t i = 0; i < order.size(); ++i) {
        newNames.push_back("Holiday_" + bare::formatNumber(static_cast<int>(i + 1)) + ".jpg");
        log.push_back(order[i] + "..." + newNames.back() + " - Ok");
    }
    log.push_back(std::to_string(count) + " file(s) were renamed, 0 skipped.");
    newNames.insert(newNames.end(), decoys.begin(), decoys.end());

    ChildTask task;
    task.folder = folder;
    task.count = count;
    task.ext = "jpg";
    task.listingHash = linesHash(order);
    task.logHash = linesHash(log);
    task.mode = "session";
    RoundFigures figures = runChild(configHome, task);
    figures["session_peak_rss_mb"] = figures["process_peak_rss_mb"];

    std::vector<std::string> actualNames = bare::entriesOf(folder);
    std::sort(actualNames.begin(), actualNames.end());
    std::sort(newNames.begin(), newNames.end());
    if (actualNames != newNames)
        throw std::runtime_error("the folder does not hold the numbered names and the others as they were");

    task.mode = "listing";
    figures["listing_peak_rss_mb"] = runChild(configHome, task)["process_peak_rss_mb"];
    task.mode = "typing";
    RoundFigures typing = runChild(configHome, task);
    figures["typing_peak_rss_mb"] = typing["process_peak_rss_mb"];
    figures["typing_settle_ms"] = typing["typing_settle_ms"];
    task.mode = "preview";
    RoundFigures preview = runChild(configHome, task);
    figures["preview_peak_rss_mb"] = preview["process_peak_rss_mb"];
    figures["preview_s"] = preview["preview_s"];
    figures["preview_gap_ms"] = preview["preview_gap_ms"];
    if (!display.empty()) {
        task.mode = "listing";
        task.environment = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display};
        figures["window_shown_display_ms"] = runChild(configHome, task)["window_shown_ms"];
        task.environment.clear();
    }
    // Last, since it puts the names back.
    task.mode = "undo";
    std::vector<std::string> undoLog;
    undoLog.reserve(order.size() + 1);
    for (size_t i = order.size(); i-- > 0;)
        undoLog.push_back("Holiday_" + bare::formatNumber(static_cast<int>(i + 1)) + ".jpg..." + order[i] + " - Ok");
    undoLog.push_back(log.back());
    task.logHash = linesHash(undoLog);
    RoundFigures undo = runChild(configHome, task);
    figures["undo_peak_rss_mb"] = undo["process_peak_rss_mb"];
    figures["undo_s"] = undo["undo_s"];
    figures["undo_first_gap_ms"] = undo["undo_first_gap_ms"];
    figures["undo_gap_ms"] = undo["undo_gap_ms"];
    std::vector<std::string> namesBack = bare::entriesOf(folder);
    std::vector<std::string> original(order.begin(), order.end());
    original.insert(original.end(), decoys.begin(), decoys.end());
    std::sort(namesBack.begin(), namesBack.end());
    std::sort(original.begin(), original.end());
    if (namesBack != original)
        throw std::runtime_error("the undo did not put every name back");
    return figures;
}

// One round on fresh folders: the floor and the program on entries of the same names,
// taking turns at going first so that a change of load on the machine hits both alike.
RoundFigures runRound(const std::string& configHome, const std::string& under, int count, bool floorFirst,
                      const std::string& display)
{
    const std::string scratch = makeScratchFolder(under);
    const std::string floorFolder = scratch + "/floor";
    const std::string programFolder = scratch + "/Holiday";
    const auto cleanUp = [&] {
        bare::removeFlatFolder(floorFolder);
        bare::removeFlatFolder(programFolder);
        ::rmdir(scratch.c_str());
    };
    try {
        ::mkdir(floorFolder.c_str(), 0755);
        ::mkdir(programFolder.c_str(), 0755);
        // Both are checked against the order the benchmark works out itself, known before either runs.
        const std::vector<std::string> order = bare::sortedNames(count, stem, ext);
        RoundFigures floor;
        RoundFigures program;
        if (floorFirst) {
            floor = runFloor(floorFolder, count, order);
            bare::removeFlatFolder(floorFolder);
            program = runProgramPart(configHome, programFolder, count, order, display);
        } else {
            program = runProgramPart(configHome, programFolder, count, order, display);
            bare::removeFlatFolder(programFolder);
            floor = runFloor(floorFolder, count, order);
        }
        cleanUp();
        program.insert(floor.begin(), floor.end());
        // Ratios within the round: both met the same load.
        program["list_ratio"] = program["list_s"] / program["floor_list_s"];
        program["rename_ratio"] = program["rename_s"] / program["floor_rename_s"];
        program["max_gap_ms"] = std::max(program["list_gap_ms"], program["rename_gap_ms"]);
        program["typing_peak_ratio"] = program["typing_peak_rss_mb"] / program["listing_peak_rss_mb"];
        program["preview_peak_ratio"] = program["preview_peak_rss_mb"] / program["listing_peak_rss_mb"];
        return program;
    } catch (...) {
        cleanUp();
        throw;
    }
}

// The keys of a size's line, in the order printed, each with its decimals.
const std::vector<ReportKey> sizeKeys = {
    {"floor_list_s", 4},
    {"floor_rename_s", 4},
    {"list_s", 4},
    {"rename_s", 4},
    {"list_ratio", 3},
    {"rename_ratio", 3},
    {"session_peak_rss_mb", 1},
    {"listing_peak_rss_mb", 1},
    {"preview_peak_rss_mb", 1},
    {"preview_peak_ratio", 2},
    {"typing_peak_rss_mb", 1},
    {"typing_peak_ratio", 2},
    {"startup_peak_rss_mb", 1},
    {"peak_rss_mb", 1},
    {"peak_growth_mb", 1},
    {"resident_after_mb", 1},
    {"heap_after_mb", 1},
    {"typing_settle_ms", 1},
    {"max_gap_ms", 2},
    {"list_gap_ms", 2},
    {"list_first_gap_ms", 2},
    {"rename_gap_ms", 2},
    {"rename_first_gap_ms", 2},
    {"loop_gap_ms", 2},
    {"program_stall_ms", 2},
    {"syscall_max_ms", 2},
    {"rename_end_ms", 2},
    {"save_ms", 2},
    {"collect_ms", 2},
    {"preview_s", 4},
    {"preview_gap_ms", 2},
    {"undo_peak_rss_mb", 1},
    {"undo_s", 4},
    {"undo_first_gap_ms", 2},
    {"undo_gap_ms", 2},
    {"window_shown_ms", 1},
    {"window_shown_display_ms", 1},
    {"startup_ms", 2},
    {"startup_saves", 0},
    {"floor_rename_max_ms", 2},
};

} // namespace

int main(int argc, char* argv[])
{
    if (isChildInvocation(argc, argv))
        return childMain(argc, argv);
    if (isPreviewWindowChild(argc, argv))
        return previewWindowChildMain(argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir configFolder;
    const std::string configHome = configFolder.path().toStdString();
    qputenv("XDG_CONFIG_HOME", configFolder.path().toLocal8Bit());
    // The store's and the folders' locks and the journal of two-step renames stay private
    // too, for this process and the children it starts; QTemporaryDir makes them 0700.
    const QTemporaryDir stateFolder;
    const QTemporaryDir runtimeFolder;
    qputenv("XDG_STATE_HOME", stateFolder.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtimeFolder.path().toLocal8Bit());
    if (isPreviewWindowBench(argc, argv))
        return previewWindowBench(argc, argv);
    if (isDateOrderBench(argc, argv))
        return dateOrderBench(argc, argv);

    std::string under = "/tmp";
    std::vector<int> counts;
    int rounds = 5;
    bool withMillion = false;
    int renumberCount = 0;
    std::string display;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--renumber=", 0) == 0)
            renumberCount = std::max(2, std::atoi(argument.c_str() + 11));
        else if (argument.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(argument.c_str() + 9));
        else if (argument.rfind("--display=", 0) == 0)
            display = argument.substr(10);
        else if (argument == "--million")
            withMillion = true;
        else if (!argument.empty() && argument.find_first_not_of("0123456789") == std::string::npos)
            counts.push_back(std::stoi(argument));
        else
            under = argument;
    }
    if (counts.empty())
        counts = {1000, 10000, 100000};
    if (withMillion)
        counts.push_back(1000000);

    QApplication application(argc, argv);
    const EventLoopPollThrottle pollThrottle;
    QApplication::setApplicationName(QStringLiteral("Varnex"));
    QApplication::setOrganizationName(QStringLiteral("Corvale"));
    std::printf("# platform=%s dispatcher=%s poll_throttle_us=%lld folder=%s display=%s\n",
                qPrintable(QApplication::platformName()),
                QAbstractEventDispatcher::instance()->metaObject()->className(),
                pollThrottle.throttles() ? static_cast<long long>(EventLoopPollThrottle::defaultInterval.count()) : 0LL,
                under.c_str(), display.empty() ? "none" : display.c_str());
    std::fflush(stdout);

    // Parts run alone, instead of the sizes: each prints its own lines.
    if (renumberCount > 0)
        return printRenumberFigures(configHome, under, renumberCount, rounds) ? EXIT_SUCCESS : EXIT_FAILURE;

    std::map<int, RoundFigures> perEntryUs; // count -> µs per entry of the medians
    int status = EXIT_SUCCESS;
    for (const int count : counts) {
        std::vector<RoundFigures> done;
        try {
            for (int round = 0; round < rounds; ++round) {
                done.push_back(runRound(configHome, under, count, round % 2 == 0, display));
                releaseFreedMemory();
            }
        } catch (const std::exception& error) {
            std::printf("entries=%d error=\"%s\"\n", count, error.what());
            std::fflush(stdout);
            status = EXIT_FAILURE;
            continue;
        }
        std::printf("entries=%d rounds=%d %s\n", count, rounds, roundsLine(done, sizeKeys).c_str());
        std::fflush(stdout);
        for (const char* key : {"list_s", "rename_s", "floor_list_s", "floor_rename_s"}) {
            std::vector<double> values;
            values.reserve(done.size());
            for (const RoundFigures& round : done)
                values.push_back(round.at(key));
            perEntryUs[count][key] = median(values) * 1e6 / count;
        }
    }
    for (const int large : {100000, 1000000}) {
        if (perEntryUs.count(10000) && perEntryUs.count(large)) {
            RoundFigures& small = perEntryUs[10000];
            RoundFigures& big = perEntryUs[large];
            std::printf("# per-entry time at %d over 10000: listing=%.2f renaming=%.2f (floor: listing=%.2f "
                        "renaming=%.2f)\n",
                        large, big["list_s"] / small["list_s"], big["rename_s"] / small["rename_s"],
                        big["floor_list_s"] / small["floor_list_s"], big["floor_rename_s"] / small["floor_rename_s"]);
        }
    }
    try {
        const LargeStoreFigures large = runLargeStore();
        std::printf("large_store_mb=%.2f large_store_keys=%d large_store_start_ms=%.1f large_store_save_ms=%.1f\n",
                    large.storeMb, large.keys, large.startMs, large.saveMs);
    } catch (const std::exception& error) {
        std::printf("large_store error=\"%s\"\n", error.what());
        status = EXIT_FAILURE;
    }
    return status;
}
