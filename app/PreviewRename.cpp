#include "Unit1.h"

#include "DirectoryHandle.h"
#include "InfoListBox.h"
#include "PreviewSteps.h"
#include "RenameRules.h"
#include "Settings.h"
#include "ui_Unit1.h"

// The rename's checks with its warnings, then, with no confirmation, no save and no change
// to the folder or to the settings, a line per entry the rename would collect and the
// counts. It takes the list as a listing does and, like one, gives way to a newer listing,
// a rename, an undo or another preview. A run under way keeps the list it is writing.
void TForm1::PreviewRename()
{
    if (runActive())
        return;
    DirectoryHandle folder = DirectoryHandle::open(Dir);
    if (!folder.isOpen() || folder.isRoot()) {
        warn(QStringLiteral("Folder not found!"), QStringLiteral("Каталог задан неверно!"));
        return;
    }
    const QString commonName = ui->Edit2->text();
    const QString separator = ui->Edit3->text();
    const QString ext = lowerAsciiLetters(ui->ExtBox->currentText());
    if (!renameInputsPass(commonName, separator, ext))
        return;

    const quint64 generation = ++listGeneration_;
    listing_.reset();
    ui->InfoList->clear();
    const auto superseded = [this, generation] { return generation != listGeneration_; };
    PreviewSteps preview(std::move(folder), Dir, commonName, ui->SeparatorCheck->isChecked() ? separator : QString(),
                         ext);
    while (preview.prepareSome()) {
        yieldToEventLoop();
        if (superseded())
            return;
    }
    QString line;
    while (true) {
        yieldToEventLoop();
        if (superseded())
            return;
        if (!preview.nextLine(Language, line))
            break;
        ui->InfoList->addLine(line);
    }
    ui->InfoList->addLine(preview.summary(Language));
    writeOwedCountLine(generation, preview.count());
}
