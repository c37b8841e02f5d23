#pragma once

// Start-up and one save with a large but valid store: 120,000 keys, about 3.5 MB, the
// program's key last, in a config folder of its own. Throws std::runtime_error when the
// window reports an error or the store does not end up as it must.
struct LargeStoreFigures {
    double storeMb = 0;
    int keys = 0;
    double startMs = 0; // constructing the main window: the load and the first listing
    double saveMs = 0;  // one SaveSettings
};

LargeStoreFigures runLargeStore();
