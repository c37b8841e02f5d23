#pragma once

#include <QString>

// How many descriptors of this process are open on the folder (listings, handles).
int descriptorsOn(const QString& folder);
// How many inotify watches this process holds, over all its inotify instances.
int folderWatches();
