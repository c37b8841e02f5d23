// Lists and renames 1,000, 10,000 and 100,000 entries (and 1,000,000 on request) with the
// bare system calls and with the real main window, and prints one line of figures per size.
//
//   varnex_bench [folder] [count...] [--million] [--rounds=R]
//   varnex_bench [folder] --renumber=N   (the renumbering beside a plain rename, bench/RenumberRun.h)
//
// folder: where the scratch folders go, /tmp by default. Each size runs R rounds (5 by
// default), each on fresh folders, the bare loop and the program taking turns at going
// first; every figure printed is the median of the rounds'.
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

struct BareFigures {
    double listSeconds = 0;
    double renameSeconds = 0;
    double longestRenameMs = 0;
    std::vector<std::string> order;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

BareFigures runBare(const std::string& folder, int count)
{
    bare::createEntries(folder, count, stem, ext);
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        throw std::runtime_error("cannot open " + folder);
    BareFigures figures;

    auto start = std::chrono::steady_clock::now();
    figures.order = bare::listMatching(directory, ext);
    figures.listSeconds = secondsSince(start);

    start = std::chrono::steady_clock::now();
    const std::vector<std::string> names = bare::listMatching(directory, "jpg");
    const int renamed = bare::renameAll(directory, names, "Holiday", "_", "jpg", &figures.longestRenameMs);
    figures.renameSeconds = secondsSince(start);
    ::close(directory);

    if (static_cast<int>(figures.order.size()) != count || renamed != count)
        throw std::runtime_error("the bare loop listed " + std::to_string(figures.order.size()) + " and renamed "
                                 + std::to_string(renamed) + " of " + std::to_string(count));
    return figures;
}

std::string makeScratchFolder(const std::string& under)
{
    std::string pattern = under + "/varnex-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder under " + under);
    return pattern;
}

struct RoundFigures {
    BareFigures bare;
    ChildFigures program; // the session's figures and the peaks of all three children
};

// The program's part of a round, each step in a process of its own: a session (start-up on
// the folder, a listing, a rename), then a start-up and listing alone and a start-up with
// typing during a listing, both on the renamed entries.
ChildFigures runProgramPart(const std::string& configHome, const std::string& folder, int count,
                            const std::vector<std::string>& order)
{
    bare::createEntries(folder, count, stem, ext);
    std::vector<std::string> log;
    std::vector<std::string> newNames;
    log.reserve(order.size() + 1);
    newNames.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        newNames.push_back("Holiday_" + bare::formatNumber(static_cast<int>(i + 1)) + ".jpg");
        log.push_back(order[i] + "..." + newNames.back() + " - Ok");
    }
    log.push_back(std::to_string(count) + " file(s) were renamed, 0 skipped.");

    ChildTask task;
    task.folder = folder;
    task.count = count;
    task.ext = "jpg";
    task.listingHash = linesHash(order);
    task.logHash = linesHash(log);
    task.mode = "session";
    ChildFigures figures = runChild(configHome, task);
    figures["session_peak_rss_mb"] = figures["process_peak_rss_mb"];

    std::vector<std::string> actualNames = bare::entriesOf(folder);
    std::sort(actualNames.begin(), actualNames.end());
    std::sort(newNames.begin(), newNames.end());
    if (actualNames != newNames)
        throw std::runtime_error("the folder does not hold the numbered names");

    task.mode = "listing";
    figures["listing_peak_rss_mb"] = runChild(configHome, task)["process_peak_rss_mb"];
    task.mode = "typing";
    ChildFigures typing = runChild(configHome, task);
    figures["typing_peak_rss_mb"] = typing["process_peak_rss_mb"];
    figures["typing_settle_ms"] = typing["typing_settle_ms"];
    return figures;
}

// One round on fresh folders: the bare loop and the program on entries of the same names,
// taking turns at going first so that a change of load on the machine hits both alike.
RoundFigures runRound(const std::string& configHome, const std::string& under, int count, bool bareFirst)
{
    const std::string scratch = makeScratchFolder(under);
    const std::string bareFolder = scratch + "/bare";
    const std::string programFolder = scratch + "/Holiday";
    const auto cleanUp = [&] {
        bare::removeFlatFolder(bareFolder);
        bare::removeFlatFolder(programFolder);
        ::rmdir(scratch.c_str());
    };
    try {
        RoundFigures figures;
        ::mkdir(bareFolder.c_str(), 0755);
        ::mkdir(programFolder.c_str(), 0755);
        // The program is checked against the bare loop's order, which is known before either runs.
        const std::vector<std::string> order = bare::sortedNames(count, stem, ext);
        if (bareFirst) {
            figures.bare = runBare(bareFolder, count);
            bare::removeFlatFolder(bareFolder);
            figures.program = runProgramPart(configHome, programFolder, count, order);
        } else {
            figures.program = runProgramPart(configHome, programFolder, count, order);
            bare::removeFlatFolder(programFolder);
            figures.bare = runBare(bareFolder, count);
        }
        if (figures.bare.order != order)
            throw std::runtime_error("the bare loop's order differs from the expected one");
        figures.bare.order.clear();
        cleanUp();
        return figures;
    } catch (...) {
        cleanUp();
        throw;
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Every figure is the median of the rounds'; ratios are taken within each round first.
struct Summary {
    std::vector<RoundFigures> rounds;

    template <typename Figure> double of(Figure figure) const
    {
        std::vector<double> values;
        for (const RoundFigures& round : rounds)
            values.push_back(figure(round));
        return median(values);
    }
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
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--renumber=", 0) == 0)
            renumberCount = std::max(2, std::atoi(argument.c_str() + 11));
        else if (argument.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(argument.c_str() + 9));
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
    // The renumbering runs the window in this process: its loop yields as the program's does.
    const EventLoopPollThrottle pollThrottle;
    QApplication::setApplicationName(QStringLiteral("Varnex"));
    QApplication::setOrganizationName(QStringLiteral("Corvale"));
    std::printf("# platform=%s dispatcher=%s poll_throttle_us=%lld folder=%s\n",
                qPrintable(QApplication::platformName()),
                QAbstractEventDispatcher::instance()->metaObject()->className(),
                pollThrottle.throttles() ? static_cast<long long>(EventLoopPollThrottle::defaultInterval.count()) : 0LL,
                under.c_str());
    std::fflush(stdout);
    if (renumberCount > 0) {
        printRenumberFigures(under, renumberCount);
        return EXIT_SUCCESS;
    }

    struct PerEntry {
        double list = 0, rename = 0, bareList = 0, bareRename = 0;
    };
    std::map<int, PerEntry> perEntryUs; // count -> µs per entry, the program's and the bare loop's
    int status = EXIT_SUCCESS;
    for (const int count : counts) {
        Summary summary;
        try {
            for (int round = 0; round < rounds; ++round) {
                summary.rounds.push_back(runRound(configHome, under, count, round % 2 == 0));
                releaseFreedMemory();
            }
        } catch (const std::exception& error) {
            std::printf("entries=%d error=\"%s\"\n", count, error.what());
            std::fflush(stdout);
            status = EXIT_FAILURE;
            continue;
        }
        using R = const RoundFigures&;
        const auto program = [&summary](const char* key) {
            return summary.of([key](R r) { return r.program.at(key); });
        };
        const double list = program("list_s");
        const double rename = program("rename_s");
        std::printf(
            "entries=%d raw_list_s=%.4f raw_rename_s=%.4f list_s=%.4f rename_s=%.4f list_ratio=%.2f "
            "rename_ratio=%.3f max_gap_ms=%.2f peak_rss_mb=%.1f session_peak_rss_mb=%.1f listing_peak_rss_mb=%.1f "
            "list_gap_ms=%.2f list_collect_ms=%.2f list_first_gap_ms=%.2f rename_gap_ms=%.2f "
            "rename_first_gap_ms=%.2f rename_loop_gap_ms=%.2f loop_gap_ms=%.2f program_stall_ms=%.2f "
            "syscall_max_ms=%.2f rename_end_ms=%.2f save_ms=%.2f collect_ms=%.2f typing_peak_rss_mb=%.1f "
            "typing_peak_ratio=%.2f typing_settle_ms=%.1f window_shown_ms=%.1f startup_ms=%.2f startup_saves=%.0f "
            "raw_rename_max_ms=%.2f peak_growth_mb=%.1f preview_gap_ms=%.2f rounds=%d\n",
            count, summary.of([](R r) { return r.bare.listSeconds; }),
            summary.of([](R r) { return r.bare.renameSeconds; }), list, rename,
            summary.of([](R r) { return r.program.at("list_s") / r.bare.listSeconds; }),
            summary.of([](R r) { return r.program.at("rename_s") / r.bare.renameSeconds; }),
            summary.of([](R r) { return std::max(r.program.at("list_gap_ms"), r.program.at("rename_gap_ms")); }),
            program("peak_rss_mb"), program("session_peak_rss_mb"), program("listing_peak_rss_mb"),
            program("list_gap_ms"), program("list_first_gap_ms"), program("list_first_gap_ms"),
            program("rename_gap_ms"), program("rename_first_gap_ms"), program("loop_gap_ms"), program("loop_gap_ms"),
            program("program_stall_ms"), program("syscall_max_ms"), program("rename_end_ms"), program("save_ms"),
            program("collect_ms"), program("typing_peak_rss_mb"),
            summary.of([](R r) { return r.program.at("typing_peak_rss_mb") / r.program.at("listing_peak_rss_mb"); }),
            program("typing_settle_ms"), program("window_shown_ms"), program("startup_ms"), program("startup_saves"),
            summary.of([](R r) { return r.bare.longestRenameMs; }), program("peak_growth_mb"),
            program("preview_gap_ms"), rounds);
        std::fflush(stdout);
        const double bareList = summary.of([](R r) { return r.bare.listSeconds; });
        const double bareRename = summary.of([](R r) { return r.bare.renameSeconds; });
        perEntryUs[count] = {list * 1e6 / count, rename * 1e6 / count, bareList * 1e6 / count,
                             bareRename * 1e6 / count};
    }
    for (const int large : {100000, 1000000}) {
        if (perEntryUs.count(10000) && perEntryUs.count(large)) {
            const PerEntry& small = perEntryUs[10000];
            const PerEntry& big = perEntryUs[large];
            std::printf("# per-entry time at %d over 10000: listing=%.2f renaming=%.2f (bare loop: listing=%.2f "
                        "renaming=%.2f)\n",
                        large, big.list / small.list, big.rename / small.rename, big.bareList / small.bareList,
                        big.bareRename / small.bareRename);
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
