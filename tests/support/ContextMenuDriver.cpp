/*
 * Drives a context menu from inside the event loop that the menu itself runs. A caller passes
 * useContextMenu a function that opens the menu, for which openListMenu can serve, and a zero
 * timer then records the items and closes the menu by keyboard while that function is still
 * running.
 */
#include "tests/support/ContextMenuDriver.h"

#include "app/controls/InfoListBox.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

MenuSeen useContextMenu(const std::function<void()>& open, const QString& choose)
{
    MenuSeen seen;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        // Null while no popup is up or when the popup is not a menu; the timer then simply tries
        // again.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before any key is sent, so that an item running an event loop of its own cannot
        // set off a second recording.
        poll.stop();
        seen.shown = true;
        seen.font = menu->font();
        QAction* picked = nullptr;
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(menu);
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            QString read = action->text();
            // "&Copy line" is read as "Copy line", and "A && B" as "A & B".
            read.remove(QRegularExpression(QStringLiteral("&(?!&)")))
                .replace(QStringLiteral("&&"), QStringLiteral("&"));
            seen.texts << read;
            seen.markedTexts << action->text();
            seen.enabled << action->isEnabled();
            bool checked = false;
            // The accessible name may keep or drop the access mark, so both forms match; without
            // an interface or a match the item counts as unchecked.
            for (int i = 0; reader && i < reader->childCount(); ++i)
                if (reader->child(i)->text(QAccessible::Name) == action->text()
                    || reader->child(i)->text(QAccessible::Name) == read)
                    checked = reader->child(i)->state().checked;
            seen.checked << checked;
            if (!choose.isEmpty() && read == choose && action->isEnabled())
                picked = action;
        }
        if (picked) {
            menu->setActiveAction(picked);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // Without this the menu would stay open and a blocking open() would never return.
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    // Started first, because open() may block until the menu closes.
    poll.start();
    open();
    poll.stop();
    return seen;
}

void openListMenu(InfoListBox* list, MenuOpening how, QPoint at)
{
    switch (how) {
    case MenuOpening::RightClick: {
        // Through the window, as the window system delivers it, so that Qt itself turns
        // the press into a context-menu event.
        QWidget* window = list->window();
        // The click goes to the native window, so the point is translated from viewport to window
        // coordinates.
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, list->viewport()->mapTo(window, at));
        break;
    }
    case MenuOpening::MenuKey:
        QTest::keyClick(list, Qt::Key_Menu);
        break;
    case MenuOpening::ShiftF10:
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        break;
    }
}
