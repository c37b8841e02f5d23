#include "app/Unit1.h"

#include "app/Settings.h"
#include "app/runs/RenameRules.h"
#include "app/runs/RenumberPreviewSteps.h"
#include "app/runs/RenumberSteps.h"
#include "app/texts/Texts.h"
#include "platform/Folder.h"
#include "platform/dialogs/Dialogs.h"
#include "ui_Unit1.h"

// The rename's checks, a question of its own and the rename's save; then every entry the
// rename would collect ends under the series name of its position, whichever member held
// that name before.
void TForm1::RenumberFiles()
{
    // Its members trade names in two steps, so it never starts inside another run.
    if (runs_.runActive())
        return;
    Folder folder = Folder::open(Dir);
    const std::optional<RunInputs> inputs = checkedInputs(folder);
    if (!inputs)
        return;
    const bool confirmed = dialogs_.confirm(this, localized(Texts::Confirmation),
                                            localized(Texts::ConfirmRenumber, Ext));
    if (!confirmed || runs_.runActive())
        return;

    SaveSettings();

    RenumberSteps steps(std::move(folder), inputs->folder, inputs->commonName, inputs->separatorInForce(),
                        inputs->extension, static_cast<std::size_t>(ui->InfoList->count()), runs_.names(),
                        inputs->companions);
    runs_.run(steps);
}

// The renumbering's preview, as PreviewRename is the rename's: the same checks and
// warnings, then without confirmation, save or change the lines the renumbering would write.
void TForm1::PreviewRenumbering()
{
    if (runs_.runActive())
        return;
    Folder folder = Folder::open(Dir);
    const std::optional<RunInputs> inputs = checkedInputs(folder, Inputs::LeftAlone);
    if (!inputs)
        return;
    OpenPreviewWindow(PreviewRequest::Kind::Renumbering);
    RenumberPreviewSteps steps(std::move(folder), inputs->folder, inputs->commonName, inputs->separatorInForce(),
                               inputs->extension, inputs->order, inputs->companions);
    runs_.preview(steps);
}
