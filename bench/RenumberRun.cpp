/*
 * Measures a renumbering against a plain rename and checks what each did to the files.
 * printRenumberFigures calls runOne twice a round, once for each kind. runOne fills a folder and
 * works out the expected listing, log, names and inodes before the child process starts, handing
 * it hashes of the first two; afterwards it compares the folder itself with the names and inodes.
 * The figures end up under renumber_ and rename_ keys, which roundsLine turns into the printed
 * line.
 */
#include "bench/RenumberRun.h"

#include "bench/BareBaseline.h"
#include "bench/ProgramRun.h"
#include "bench/RoundReport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string sixDigits(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06d", n);
    return text;
}

// Half the names DSC_…, the other half either the series with every other number gone (to
// renumber: its members close the gaps, the new photos follow them) or names that are no
// series name (to rename); decoys of other extensions beside them. Either way every entry
// gets a new name.
std::vector<std::string> shapedNames(int count, bool seriesHalf)
{
    // With a count of 4 and seriesHalf set, i = 0 and 2 give the Holiday_ numbers 2 and 4, while i
    // = 1 and 3 give DSC_000001.JPG and DSC_000003.JPG.
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        if (i % 2)
            names.push_back("DSC_" + sixDigits(i) + ".JPG");
        else if (seriesHalf)
            names.push_back("Holiday_" + bare::formatNumber(2 * (i / 2 + 1)) + ".jpg");
        else
            names.push_back("Frame_" + sixDigits(i) + ".jpg");
    }
    return names;
}

// The order the run numbers them in: a renumbering keeps its series, so the members come
// first by their numbers and the rest follow in the folder's order.
std::vector<std::string> numberingOrder(const std::vector<std::string>& names, bool renumber)
{
    std::vector<std::string> order = bare::sortedByNtfsKey(names);
    if (renumber) {
        const auto isMember = [](const std::string& name) { return name.rfind("Holiday_", 0) == 0; };
        // Stable, so the names outside the series keep the order sortedByNtfsKey gave them.
        // Members 2 and 4 with two DSC_ names come out as 2, 4, DSC_000001, DSC_000003 and are to
        // become 1, 2, 3 and 4.
        std::stable_partition(order.begin(), order.end(), isMember);
        const auto members = std::partition_point(order.begin(), order.end(), isMember);
        std::stable_sort(order.begin(), members, [](const std::string& a, const std::string& b) {
            // The prefix is 8 characters long and stoi stops at the dot. It throws where no digits
            // follow, so only the members split off above may be compared this way.
            return std::stoi(a.substr(8)) < std::stoi(b.substr(8));
        });
    }
    return order;
}

std::uint64_t inodeOf(const std::string& path)
{
    struct stat status {};
    // lstat looks at the entry itself, not at what a link points to. A rename within a file system
    // keeps the inode, so it identifies a file before and after the run.
    if (::lstat(path.c_str(), &status) != 0)
        throw std::runtime_error("cannot stat " + path);
    return status.st_ino;
}

// One session on a fresh folder: the names, then the run, then a look at every entry.
RoundFigures runOne(const std::string& configHome, const std::string& under, int count, bool renumber)
{
    std::string folder = under + "/varnex-renumber-XXXXXX";
    // mkdtemp replaces the X's in place, so folder holds the real path from here on.
    if (!::mkdtemp(folder.data()))
        throw std::runtime_error("cannot create a folder under " + under);
    const auto cleanUp = [&folder] { bare::removeFlatFolder(folder); };
    try {
        const std::vector<std::string> names = shapedNames(count, renumber);
        const std::vector<std::string> decoys = bare::decoyNames(count, "Holiday_");
        bare::createNamed(folder, names);
        bare::createNamed(folder, decoys);
        const std::vector<std::string> listed = bare::sortedByNtfsKey(names);
        const std::vector<std::string> order = numberingOrder(names, renumber);
        std::vector<std::uint64_t> inodes;
        std::vector<std::string> log;
        std::vector<std::string> expected = decoys;
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Has to be read before the run: position i ties the old name and its inode to the new
            // number i + 1.
            inodes.push_back(inodeOf(folder + "/" + order[i]));
            const std::string target = "Holiday_" + bare::formatNumber(static_cast<int>(i + 1)).append(".jpg");
            log.push_back(order[i] + "..." + target + " - Ok");
            expected.push_back(target);
        }
        log.push_back(std::to_string(count) + " file(s) were renamed, 0 skipped.");

        ChildTask task;
        task.mode = renumber ? "renumber" : "session";
        task.folder = folder;
        task.count = count;
        task.ext = "jpg";
        task.listingHash = linesHash(listed);
        task.logHash = linesHash(log);
        RoundFigures figures = runChild(configHome, task);

        std::vector<std::string> actual = bare::entriesOf(folder);
        // Directory order is arbitrary, so both sides are sorted; comparing them whole then
        // catches a missing name as well as a surplus one.
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
        if (actual != expected)
            throw std::runtime_error(task.mode + ": the folder does not hold the series and the decoys alone");
        // The names alone would still match if two files had swapped numbers.
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::string target = "Holiday_" + bare::formatNumber(static_cast<int>(i + 1)) + ".jpg";
            if (inodeOf((folder + "/").append(target)) != inodes[i])
                throw std::runtime_error(task.mode + ": " + target + " is not what " + order[i] + " was");
        }
        cleanUp();
        return figures;
    } catch (...) {
        // The folder is removed on failure too, and the rethrow passes the original error on to
        // printRenumberFigures.
        cleanUp();
        throw;
    }
}

} // namespace

bool printRenumberFigures(const std::string& configHome, const std::string& under, int count, int rounds)
{
    std::vector<RoundFigures> done;
    try {
        for (int round = 0; round < rounds; ++round) {
            const bool renumberFirst = round % 2 == 0;
            RoundFigures first = runOne(configHome, under, count, renumberFirst);
            RoundFigures second = runOne(configHome, under, count, !renumberFirst);
            RoundFigures& renumber = renumberFirst ? first : second;
            RoundFigures& rename = renumberFirst ? second : first;
            RoundFigures figures;
            // The session's keys, and what each is called here for either run.
            const std::vector<std::pair<const char*, const char*>> keys = {
                {"rename_s", "s"},
                {"rename_first_gap_ms", "first_gap_ms"},
                {"rename_gap_ms", "gap_ms"},
                {"process_peak_rss_mb", "peak_rss_mb"},
                {"peak_growth_mb", "peak_growth_mb"},
                {"resident_after_mb", "resident_after_mb"},
                {"heap_after_mb", "heap_after_mb"},
            };
            for (const auto& [key, name] : keys) {
                // at() throws when a child left a key out, so the run fails instead of counting
                // the missing figure as 0.
                figures[std::string("renumber_") + name] = renumber.at(key);
                figures[std::string("rename_") + name] = rename.at(key);
            }
            // Taken within the round, so the line reports the median of the ratios, not the ratio
            // of the medians. 3 s against 2 s gives 1.5.
            figures["renumber_ratio"] = figures["renumber_s"] / figures["rename_s"];
            figures["renumber_peak_ratio"] = figures["renumber_peak_rss_mb"] / figures["rename_peak_rss_mb"];
            done.push_back(figures);
        }
    } catch (const std::exception& error) {
        // One failing round ends the run, and the figures of the rounds before it are not printed.
        std::printf("renumber entries=%d error=\"%s\"\n", count, error.what());
        std::fflush(stdout);
        return false;
    }
    const std::vector<ReportKey> keys = {
        {"renumber_s", 3},
        {"rename_s", 3},
        {"renumber_ratio", 3},
        {"renumber_peak_rss_mb", 1},
        {"rename_peak_rss_mb", 1},
        {"renumber_peak_ratio", 2},
        {"renumber_resident_after_mb", 1},
        {"rename_resident_after_mb", 1},
        {"renumber_heap_after_mb", 1},
        {"rename_heap_after_mb", 1},
        {"renumber_peak_growth_mb", 1},
        {"rename_peak_growth_mb", 1},
        {"renumber_first_gap_ms", 2},
        {"rename_first_gap_ms", 2},
        {"renumber_gap_ms", 2},
        {"rename_gap_ms", 2},
    };
    std::printf("renumber entries=%d half_numbered rounds=%d %s\n", count, rounds, roundsLine(done, keys).c_str());
    std::fflush(stdout);
    return true;
}
