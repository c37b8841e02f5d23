#include "app/Unit1.h"

#include "app/KeyboardShortcuts.h"
#include "app/Settings.h"
#include "app/controls/InfoListBox.h"
#include "platform/DirectoryListing.h"
#include "platform/Folder.h"
#include "platform/ShownNames.h"
#include "ui_Unit1.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Where the letter that picks an item with the keyboard while the menu is open stands in its
// text, in each language: one letter per item, marked without changing the item's words.
using AccessLetter = PerLanguage<qsizetype>;

QString withAccessLetter(const QString& text, InterfaceLanguage language, AccessLetter letter)
{
    const qsizetype at = letter[language];
    return text.left(at) + QLatin1Char('&') + text.mid(at);
}

} // namespace

void TForm1::InfoListContextMenu(const QPoint& globalPos)
{
    const InfoListBox* list = ui->InfoList;
    auto menu = std::make_unique<QMenu>(this);
    using Handler = void (TForm1::*)();
    std::vector<std::pair<const QAction*, Handler>> handlers;
    const auto add = [&](const Text& text, AccessLetter letter, Handler handler, bool enabled,
                         const QKeySequence& keys = {}) {
        QAction* action = menu->addAction(withAccessLetter(localized(text), Language, letter));
        action->setShortcut(keys);
        action->setEnabled(enabled);
        handlers.emplace_back(action, handler);
    };
    add(Texts::CopyLine, {0, 0}, &TForm1::CopyLine, list->currentLine() >= 0);
    add(Texts::CopyAll, {5, 11}, &TForm1::CopyAll, list->count() > 0);
    menu->addSeparator();
    add(Texts::PreviewRename, {0, 17}, &TForm1::PreviewRename, !runs_.runActive(), KeyboardShortcuts::previewRename());
    add(Texts::PreviewRenumbering, {10, 17}, &TForm1::PreviewRenumbering, !runs_.runActive(),
        KeyboardShortcuts::previewRenumbering());
    add(Texts::RenumberWithoutGaps, {0, 15}, &TForm1::RenumberFiles, !runs_.runActive(),
        KeyboardShortcuts::renumberFiles());
    add(Texts::UndoLastRename, {0, 0}, &TForm1::UndoRename, runs_.canUndo(), KeyboardShortcuts::undoRename());
    addNumberingOrderMenu(*menu)->setTitle(withAccessLetter(localized(Texts::NumberInOrderOf), Language, {2, 2}));
    addCompanionsSwitch(*menu, withAccessLetter(localized(Texts::NumberCompanions), Language, {18, 11}));
    menu->addSeparator();
    add(Texts::OpenFolder, {0, 8}, &TForm1::OpenFolder, isExistingDirectory(Dir));

    // The chosen action runs once the menu has closed and is gone, so that an undo's yields
    // do not run inside the menu's own event loop, and the keys pressed during them (Esc to
    // cancel) reach the window rather than a hidden menu that would still count as active.
    const QAction* chosen = menu->exec(globalPos);
    Handler handler = nullptr;
    for (const auto& [action, itsHandler] : handlers)
        if (action == chosen)
            handler = itsHandler;
    menu.reset();
    if (handler)
        (this->*handler)();
}

void TForm1::CopyLine()
{
    const InfoListBox* list = ui->InfoList;
    // The upper bound is tested too, so an index past the end of the list is not read. Without a
    // valid line the clipboard keeps its content.
    if (list->currentLine() >= 0 && list->currentLine() < list->count())
        QGuiApplication::clipboard()->setText(list->line(list->currentLine()));
}

void TForm1::CopyAll()
{
    // An empty list leaves the clipboard as it was instead of clearing it. The join puts line
    // breaks between lines, with none after the last.
    if (ui->InfoList->count() > 0)
        QGuiApplication::clipboard()->setText(ui->InfoList->lines().join(QLatin1Char('\n')));
}

// Where no file manager is set up (no xdg-open, no desktop), Qt only says so on stderr.
void TForm1::OpenFolder()
{
    if (isExistingDirectory(Dir) && !QDesktopServices::openUrl(QUrl::fromLocalFile(Dir)))
        warn(localized(Texts::NothingOpensTheFolder, shownName(fileSystemName(Dir))));
}
