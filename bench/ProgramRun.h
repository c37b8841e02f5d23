#pragma once

#include <QString>
#include <string>
#include <vector>

struct ProgramFigures {
    double startupMs = 0; // constructing the window: load, language, separator, listing of an empty folder
    int startupSaves = 0; // store replacements during that start-up
    double listSeconds = 0;
    double renameSeconds = 0;
    double listMaxGapMs = 0;   // the longest gap while listing
    double listFirstGapMs = 0; // the listing's work before its first yield
    double renameMaxGapMs = 0;
    double renameFirstGapMs = 0; // the rename's checks, save and collection, before its first yield
    double renameLaterGapMs = 0; // the longest gap once the renaming loop runs
    double renameEndMs = 0;      // from the last yield (before the last entry) to the handler's return
    double saveMs = 0;           // one save of the settings, as the rename does before collecting
    double collectMs = 0;        // one collection of the names, as the rename does before its loop
    double peakMb = 0;           // peak resident size over the listing and the rename
    double peakGrowthMb = 0;     // that, less the resident size just before the listing
    double typingPeakMb = 0;     // peak resident size while typing into ExtBox during a listing
    double typingSettleMs = 0;   // from the last key to the moment every listing has returned
};

// Starts the real main window, then lists and renames `count` fresh entries in `folder`
// with it, checking that the list and the folder end up as they must; then types into
// ExtBox while a listing of the renamed entries runs. Throws std::runtime_error when
// anything is not as it must be. `expectedOrder` is the order the entries must be listed
// and numbered in.
ProgramFigures runProgram(const QString& folder, int count, const std::vector<std::string>& expectedOrder,
                          const std::string& stem, const std::string& ext);
