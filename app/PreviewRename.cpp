#include "app/Unit1.h"

#include "app/Settings.h"
#include "app/controls/InfoListBox.h"
#include "app/runs/PreviewSteps.h"
#include "app/runs/RenameRules.h"
#include "platform/Folder.h"
#include "ui_Unit1.h"

// The rename's checks with its warnings, then, with no confirmation, no save and no change
// to the folder or to the settings, a line per entry the rename would collect and the
// counts. It takes the list as a listing does and, like one, gives way to a newer listing,
// a rename, an undo or another preview. A run under way keeps the list it is writing.
void TForm1::PreviewRename()
{
    if (runs_.runActive())
        return;
    Folder folder = Folder::open(Dir);
    const std::optional<RunInputs> inputs = checkedInputs(folder, Inputs::LeftAlone);
    if (!inputs)
        return;
    OpenPreviewWindow(PreviewRequest::Kind::Rename);
    std::shared_ptr<const ListedNames> listed = runs_.names().sharedListedNames(folder, inputs->extension);
    PreviewSteps steps(std::move(folder), inputs->folder, inputs->commonName, inputs->separatorInForce(),
                       inputs->extension, std::move(listed), inputs->order, inputs->companions);
    runs_.preview(steps);
}
