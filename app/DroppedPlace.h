#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// What a drop on the window opens: a folder dropped alone, or the folder of the files dropped
// (photos dragged from a file manager), with the first file's extension for the mask.
struct DroppedPlace {
    QString folder;
    std::optional<QString> extension; // files only: the first one's, as its name spells it
    bool severalFolders = false;      // files from more than one folder: the first file's is taken
};

// Only entries of this machine that exist, and either one folder or entries that are no
// folders; any other drop opens nothing.
std::optional<DroppedPlace> droppedPlace(const QList<QUrl>& urls);
