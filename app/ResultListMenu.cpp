#include "app/Unit1.h"

#include "app/KeyboardShortcuts.h"
#include "app/Settings.h"
#include "app/controls/InfoListBox.h"
#include "platform/DirectoryHandle.h"
#include "ui_Unit1.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>

void TForm1::InfoListContextMenu(const QPoint& globalPos)
{
    const InfoListBox* list = ui->InfoList;
    QMenu menu(this);
    QAction* copyLine = menu.addAction(localized(Texts::CopyLine));
    copyLine->setEnabled(list->currentLine() >= 0);
    QAction* copyAll = menu.addAction(localized(Texts::CopyAll));
    copyAll->setEnabled(list->count() > 0);
    menu.addSeparator();
    QAction* preview = menu.addAction(localized(Texts::PreviewRename));
    preview->setShortcut(KeyboardShortcuts::previewRename());
    preview->setEnabled(!runs_.runActive());
    QAction* previewRenumbering = menu.addAction(localized(Texts::PreviewRenumbering));
    previewRenumbering->setShortcut(KeyboardShortcuts::previewRenumbering());
    previewRenumbering->setEnabled(!runs_.runActive());
    QAction* renumber = menu.addAction(localized(Texts::RenumberWithoutGaps));
    renumber->setShortcut(KeyboardShortcuts::renumberFiles());
    renumber->setEnabled(!runs_.runActive());
    QAction* undo = menu.addAction(localized(Texts::UndoLastRename));
    undo->setEnabled(runs_.canUndo());
    addNumberingOrderMenu(menu);
    menu.addSeparator();
    QAction* openFolder = menu.addAction(localized(Texts::OpenFolder));
    openFolder->setEnabled(isExistingDirectory(Dir));

    // The chosen action runs once the menu has closed, so that an undo's yields do not run
    // inside the menu's own event loop.
    const QAction* chosen = menu.exec(globalPos);
    if (chosen == copyLine)
        CopyLine();
    else if (chosen == copyAll)
        CopyAll();
    else if (chosen == preview)
        PreviewRename();
    else if (chosen == previewRenumbering)
        PreviewRenumbering();
    else if (chosen == renumber)
        RenumberFiles();
    else if (chosen == undo)
        UndoRename();
    else if (chosen == openFolder)
        OpenFolder();
}

void TForm1::CopyLine()
{
    const InfoListBox* list = ui->InfoList;
    if (list->currentLine() >= 0 && list->currentLine() < list->count())
        QGuiApplication::clipboard()->setText(list->line(list->currentLine()));
}

void TForm1::CopyAll()
{
    if (ui->InfoList->count() > 0)
        QGuiApplication::clipboard()->setText(ui->InfoList->lines().join(QLatin1Char('\n')));
}

void TForm1::OpenFolder()
{
    if (isExistingDirectory(Dir))
        QDesktopServices::openUrl(QUrl::fromLocalFile(Dir));
}
