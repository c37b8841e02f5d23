#pragma once

#include <string>

// Renumbers a folder of `count` entries of which half hold series names already (the new
// half sorts before them, so every old member moves), beside a plain rename of a folder of
// the same shape, with the real main window; prints one line of figures.
void printRenumberFigures(const std::string& under, int count);
