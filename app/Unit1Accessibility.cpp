// What a screen reader says about each control of the main window, in the current language.
// The picture buttons are named by their hints and the edits by their labels; the
// descriptions tell the keys that do the same as a click.

#include "app/Unit1.h"

#include "app/KeyboardShortcuts.h"
#include "ui_Unit1.h"

// Hints, labels and shortcuts are copied as plain strings at the moment of the call, so run this
// after they have been set in the current language, and run it again when any of them changes.
void TForm1::setAccessibleTexts()
{
    using KeyboardShortcuts::shown;
    // With keys "F2", a description "Renames" becomes "Renames (F2)"; without keys the brackets
    // are left out altogether.
    const auto say = [this](QWidget* control, const QString& name, Text description, const QString& keys = QString()) {
        control->setAccessibleName(name);
        QString told = localized(description);
        if (!keys.isEmpty())
            told += QStringLiteral(" (") + keys + QLatin1Char(')');
        control->setAccessibleDescription(told);
    };

    say(ui->FolderButton, ui->FolderButton->toolTip(), Texts::FolderButtonTold,
        shown(KeyboardShortcuts::chooseFolder()));
    say(ui->RenameButton, ui->RenameButton->toolTip(), Texts::RenameButtonTold,
        shown(KeyboardShortcuts::renameFiles()));
    say(ui->AboutButton, ui->AboutButton->toolTip(), Texts::AboutButtonTold, shown(KeyboardShortcuts::about()));
    const QString close = shown(KeyboardShortcuts::close());
    const QString cancel = shown(KeyboardShortcuts::cancelRename());
    ui->CloseButton->setAccessibleName(ui->CloseButton->toolTip());
    // Two shortcuts go into this text as arguments instead of a bracketed ending, so say() does
    // not fit; cancel comes before close, and the translated texts depend on that order.
    ui->CloseButton->setAccessibleDescription(localized(Texts::CloseButtonTold, cancel, close));
    say(ui->RusPanel, localized(Texts::RusPanelName), Texts::RusPanelTold, shown(KeyboardShortcuts::russian()));
    say(ui->EngPanel, localized(Texts::EngPanelName), Texts::EngPanelTold, shown(KeyboardShortcuts::english()));
    say(ui->Edit1, localized(Texts::Edit1Name), Texts::Edit1Told, shown(KeyboardShortcuts::chooseFolder()));
    // The name is whatever Label1 shows now, so a label translated after this call would leave the
    // old language in the reader's ear.
    say(ui->Edit2, ui->Label1->text(), Texts::Edit2Told);
    say(ui->Edit3, localized(Texts::Edit3Name), Texts::Edit3Told);
    say(ui->ExtBox, ui->Label2->text(), Texts::ExtBoxTold);
    say(ui->SeparatorCheck, ui->SeparatorCheck->text(), Texts::SeparatorCheckTold);
    say(ui->Edit4, localized(Texts::Edit4Name), Texts::Edit4Told);
    ui->InfoList->setAccessibleName(localized(Texts::InfoListName));
    // The four shortcuts fill the text by position: preview, renumber, preview of the renumbering,
    // undo.
    ui->InfoList->setAccessibleDescription(localized(
        Texts::InfoListTold, shown(KeyboardShortcuts::previewRename()), shown(KeyboardShortcuts::renumberFiles()),
        shown(KeyboardShortcuts::previewRenumbering()), shown(KeyboardShortcuts::undoRename())));
}
