#pragma once

#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class InfoListBox;
class QWidget;

// What a context menu offered: its items (separators left out) and which were enabled.
struct MenuSeen {
    bool shown = false;
    QStringList texts;       // as read, without the marks of the access letters
    QStringList markedTexts; // as set, "&Copy line"
    QList<bool> enabled;
    QList<bool> checked; // as a screen reader is told each item's state
    QFont font;          // the items' font
};

// Runs `open`, which should open a context menu; once the menu shows, records it and
// picks the item `choose` (its text as read) with the keyboard, or closes it when `choose` is
// empty or not enabled. Returns after `open` has returned, so whatever the item does has run by then.
MenuSeen useContextMenu(const std::function<void()>& open, const QString& choose = QString());

// The three ways a user opens the result list's menu.
enum class MenuOpening { RightClick, MenuKey, ShiftF10 };
// Opens it on `list` (right-click at `at` in the list's viewport; the keys need no point).
void openListMenu(InfoListBox* list, MenuOpening how, QPoint at = QPoint(5, 5));
