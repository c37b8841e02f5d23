#pragma once

#include <QString>
#include <optional>

class QWidget;

// The system's folder browser, opened on `initialFolder` with `title` as the line above the
// folders, in front of `owner`'s window. The chosen folder's path, or nothing when the user
// cancelled or chose a place that is no folder of the file system.
std::optional<QString> browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder);
