// Lists and renames 1,000, 10,000 and 100,000 entries, first with the bare system calls and
// then with the real main window, and prints one line of figures per size.
//
//   varnex_bench [folder] [count...] [--rounds=R]
//
// folder: where the scratch folders go, /tmp by default. Each size runs R rounds (3 by
// default), each on fresh folders; times are the best round's, gaps and memory the worst.
// A last line times start-up and one save with a large store (bench/LargeStore.h).

#include "BareBaseline.h"
#include "LargeStore.h"
#include "ProcessMemory.h"
#include "ProgramRun.h"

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
    const int renamed = bare::renameAll(directory, names, "Holiday", "_", "jpg");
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
    ProgramFigures program;
    double peakMb = 0;
};

// One round on fresh folders: the bare loop, then the program on entries of the same names.
RoundFigures runRound(const std::string& under, int count)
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
        figures.bare = runBare(bareFolder, count);
        bare::removeFlatFolder(bareFolder);
        figures.program = runProgram(QString::fromStdString(programFolder), count, figures.bare.order, stem, ext);
        figures.peakMb = peakResidentMb();
        cleanUp();
        return figures;
    } catch (...) {
        cleanUp();
        throw;
    }
}

// Times from the best round; gaps, memory and the steps behind the gaps from the worst.
struct Summary {
    double bareList = 1e9, bareRename = 1e9, list = 1e9, rename = 1e9;
    double listGap = 0, listCollect = 0, renameGap = 0, renameCollect = 0, renameLoopGap = 0, peakMb = 0;
    double saveMs = 0, collectMs = 0;

    void add(const RoundFigures& round)
    {
        bareList = std::min(bareList, round.bare.listSeconds);
        bareRename = std::min(bareRename, round.bare.renameSeconds);
        list = std::min(list, round.program.listSeconds);
        rename = std::min(rename, round.program.renameSeconds);
        listGap = std::max(listGap, round.program.listMaxGapMs);
        listCollect = std::max(listCollect, round.program.listFirstGapMs);
        renameGap = std::max(renameGap, round.program.renameMaxGapMs);
        renameCollect = std::max(renameCollect, round.program.renameFirstGapMs);
        renameLoopGap = std::max(renameLoopGap, round.program.renameLaterGapMs);
        peakMb = std::max(peakMb, round.peakMb);
        saveMs = std::max(saveMs, round.program.saveMs);
        collectMs = std::max(collectMs, round.program.collectMs);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());

    std::string under = "/tmp";
    std::vector<int> counts;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(argument.c_str() + 9));
        else if (!argument.empty() && argument.find_first_not_of("0123456789") == std::string::npos)
            counts.push_back(std::stoi(argument));
        else
            under = argument;
    }
    if (counts.empty())
        counts = {1000, 10000, 100000};

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnex"));
    QApplication::setOrganizationName(QStringLiteral("Corvale"));
    std::printf("# platform=%s dispatcher=%s folder=%s\n", qPrintable(QApplication::platformName()),
                QAbstractEventDispatcher::instance()->metaObject()->className(), under.c_str());
    std::fflush(stdout);

    std::map<int, std::pair<double, double>> perEntryUs;   // count -> (listing, renaming)
    int status = EXIT_SUCCESS;
    for (const int count : counts) {
        Summary best;
        try {
            for (int round = 0; round < rounds; ++round)
                best.add(runRound(under, count));
        } catch (const std::exception& error) {
            std::printf("entries=%d error=\"%s\"\n", count, error.what());
            std::fflush(stdout);
            status = EXIT_FAILURE;
            continue;
        }
        std::printf("entries=%d raw_list_s=%.4f raw_rename_s=%.4f list_s=%.4f rename_s=%.4f list_ratio=%.2f "
                    "rename_ratio=%.3f max_gap_ms=%.2f peak_rss_mb=%.1f list_gap_ms=%.2f list_collect_ms=%.2f "
                    "rename_gap_ms=%.2f rename_first_gap_ms=%.2f rename_loop_gap_ms=%.2f save_ms=%.2f collect_ms=%.2f "
                    "rounds=%d\n",
                    count, best.bareList, best.bareRename, best.list, best.rename, best.list / best.bareList,
                    best.rename / best.bareRename, std::max(best.listGap, best.renameGap), best.peakMb, best.listGap,
                    best.listCollect, best.renameGap, best.renameCollect, best.renameLoopGap, best.saveMs, best.collectMs,
                    rounds);
        std::fflush(stdout);
        perEntryUs[count] = {best.list * 1e6 / count, best.rename * 1e6 / count};
    }
    if (perEntryUs.count(10000) && perEntryUs.count(100000)) {
        const auto [list10k, rename10k] = perEntryUs[10000];
        const auto [list100k, rename100k] = perEntryUs[100000];
        std::printf("# per-entry time at 100000 over 10000: listing=%.2f renaming=%.2f\n", list100k / list10k,
                    rename100k / rename10k);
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
