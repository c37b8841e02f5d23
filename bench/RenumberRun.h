#pragma once

#include <string>

// Renumbers a folder of `count` entries of which half hold series names already (the other
// half sorts before them, so every member moves), beside a plain rename of a folder of the
// same shape whose names hold no series name (so it renames every entry too), each in a
// session of its own with the real main window, in `rounds` rounds taking turns at going
// first. Each folder's outcome is checked entry by entry (by inode); prints one line of
// figures. False when a round failed.
bool printRenumberFigures(const std::string& configHome, const std::string& under, int count, int rounds);
