#pragma once

#include <QFont>

// The font the windows were designed with, "MS Sans Serif" at the given pixel height. Where
// it is missing (everywhere but Windows) Qt substitutes a sans serif of the same metrics.
QFont designedFont(int pixelSize = 11);
