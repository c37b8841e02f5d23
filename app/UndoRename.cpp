#include "app/Unit1.h"

#include "app/Settings.h"
#include "app/runs/UndoSteps.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/DirectoryListing.h"
#include "platform/SystemFolders.h"
#include "ui_Unit1.h"

// Puts back the names the last run gave (UndoSteps says how), after a confirmation.
void TForm1::UndoRename()
{
    if (!runs_.canUndo())
        return;
    // Names in a system folder are the system's own: they are never renamed, back included.
    if (isSystemFolder(runs_.keptRecord().folderPath())) {
        refuse(RenameRefusal{Texts::SystemFolder, RenameRefusal::Control::Edit1, {}});
        return;
    }
    const qsizetype total = runs_.keptRecord().size();
    const bool confirmed = dialogs_.confirm(this, localized(Texts::Confirmation),
                                            localized(Texts::ConfirmUndo, QString::number(total)));
    if (!confirmed || !runs_.canUndo())
        return;

    UndoSteps steps(runs_.takeKeptRecord(), [this] { return NameCollection::count(Dir, ui->ExtBox->currentText()); });
    runs_.run(steps);
}
