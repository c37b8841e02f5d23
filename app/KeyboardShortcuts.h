#pragma once

#include <QKeySequence>
#include <QString>

// The keys of the main window's actions, the same in both languages. None of them is a key
// the edits use for themselves (Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X and the like), but for Ctrl+Z,
// which an edit that can be typed in keeps for its own undo while it has the focus (it claims
// the key before the window's shortcut sees it); anywhere else it undoes the last rename.
namespace KeyboardShortcuts {

inline QKeySequence chooseFolder()
{
    return QKeySequence(Qt::CTRL | Qt::Key_O);
}
inline QKeySequence renameFiles()
{
    return QKeySequence(Qt::Key_F2);
}
// Shows what the rename would do, without doing it.
inline QKeySequence previewRename()
{
    return QKeySequence(Qt::SHIFT | Qt::Key_F2);
}
inline QKeySequence previewRenumbering()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2);
}
inline QKeySequence renumberFiles()
{
    return QKeySequence(Qt::CTRL | Qt::Key_F2);
}
// Undoes the last rename or renumbering, as the list's menu item does.
inline QKeySequence undoRename()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Z);
}
inline QKeySequence about()
{
    return QKeySequence(Qt::Key_F1);
}
inline QKeySequence close()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Q);
}
// Cancels a running rename; does nothing at any other time.
inline QKeySequence cancelRename()
{
    return QKeySequence(Qt::Key_Escape);
}
inline QKeySequence russian()
{
    return QKeySequence(Qt::ALT | Qt::Key_R);
}
inline QKeySequence english()
{
    return QKeySequence(Qt::ALT | Qt::Key_E);
}

// As a screen reader or a person reads it: "Ctrl+O".
inline QString shown(const QKeySequence& keys)
{
    return keys.toString(QKeySequence::NativeText);
}

} // namespace KeyboardShortcuts
