#pragma once

#include <QString>
#include <string>
#include <vector>

struct ProgramFigures {
    double listSeconds = 0;
    double renameSeconds = 0;
    double listMaxGapMs = 0;
    double listFirstGapMs = 0;      // the listing's collection, before its first yield
    double renameMaxGapMs = 0;
    double renameFirstGapMs = 0;    // the rename's checks, save and collection, before its first yield
    double renameLaterGapMs = 0;    // the longest gap once the renaming loop runs
    double saveMs = 0;              // one save of the settings, as the rename does before collecting
    double collectMs = 0;           // one collection of the names, as the rename does before its loop
};

// Lists and renames `count` fresh entries in `folder` with the real main window, checking
// that the list and the folder end up as they must; throws std::runtime_error when not.
// `expectedOrder` is the order the entries must be listed and numbered in.
ProgramFigures runProgram(const QString& folder, int count, const std::vector<std::string>& expectedOrder,
                          const std::string& stem, const std::string& ext);
