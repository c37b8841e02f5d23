#pragma once

#include <map>
#include <string>
#include <vector>

// The program's part of the benchmark. Each part runs in a process of its own (the
// benchmark started again in a child mode), so that its memory figures are the program's
// alone: nothing of the benchmark's own data or of an earlier part is in them.

// What a child reports: "key=value" pairs, numbers.
using ChildFigures = std::map<std::string, double>; // the same type as RoundFigures (bench/RoundReport.h)

// What the child modes are told. `spawnedNs` is the parent's CLOCK_MONOTONIC just before the
// child was started, for the time from process start to the window on screen.
struct ChildTask {
    // "session" (start-up, listing, rename), "renumber" (the same with a renumbering),
    // "listing" (start-up and its listing), "typing", "preview" (start-up, listing, preview),
    // "undo" (start-up, listing, the undo of the session's rename from its saved record)
    std::string mode;
    std::string folder;
    int count = 0;
    std::string ext;                    // as the store holds it
    unsigned long long listingHash = 0; // of the lines the listing must show (session only)
    unsigned long long logHash = 0;     // of the lines the rename (the undo) must log, session (undo) only
    long long spawnedNs = 0;
    std::vector<std::string> environment; // "NAME=value" set for the child (its platform, display)
};

// In the parent: writes the store naming `task.folder` into `configHome`, runs the child and
// returns what it reported; throws std::runtime_error when it fails or reports an error.
ChildFigures runChild(const std::string& configHome, ChildTask task);

// In the child: the part named by the arguments, figures printed on stdout as one line.
// Returns the process's exit status.
int childMain(int argc, char* argv[]);
bool isChildInvocation(int argc, char* argv[]);

// The hash the children check lines against: FNV-1a over each line's UTF-8 and a newline.
unsigned long long linesHash(const std::vector<std::string>& lines);
