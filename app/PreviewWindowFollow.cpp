#include "app/Unit1.h"

#include "app/PreviewWindow.h"
#include "app/Settings.h"
#include "app/Unit1Guarded.h"
#include "app/runs/RenameRules.h"
#include "platform/Folder.h"
#include "platform/Registry.h"
#include "ui_Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>

namespace {

// The window's size, kept in the store beside the designed values.
const QString PreviewWidthValue = QStringLiteral("PreviewWidth");
const QString PreviewHeightValue = QStringLiteral("PreviewHeight");

} // namespace

// Whatever the preview foresees changes with these; the window follows each change at once,
// and every such change, from the user or from the program, comes through one of them.
void TForm1::followInPreviewWindow()
{
    const auto follow = [this] { guarded([this] { FollowInPreview(); }); };
    connect(ui->Edit2, &QLineEdit::textChanged, this, follow);
    connect(ui->Edit3, &QLineEdit::textChanged, this, follow);
    connect(ui->SeparatorCheck, &QCheckBox::toggled, this, follow);
    connect(ui->ExtBox, &QComboBox::currentTextChanged, this, follow);
}

// The preview window, made on first use and kept while the main window lives (it remembers
// its size in the store when closed).
void TForm1::OpenPreviewWindow(PreviewRequest::Kind kind)
{
    if (!previewWindow_) {
        previewWindow_ = new PreviewWindow(this); // owned by the main window
        previewWindow_->setSharedNames(
            [this](const Folder& folder, const QString& ext) { return runs_.names().sharedListedNames(folder, ext); });
        connect(previewWindow_, &PreviewWindow::runRequested, this, [this](PreviewRequest::Kind asked) {
            guarded([this, asked] {
                if (asked == PreviewRequest::Kind::Renumbering)
                    RenumberFiles();
                else
                    RenFiles();
            });
        });
        connect(previewWindow_, &PreviewWindow::closing, this,
                [this](QSize size) { guarded([this, size] { SavePreviewWindowSize(size); }); });
        // A size that cannot be read is no reason to keep the preview from opening.
        try {
            Registry registry;
            if (registry.OpenKey(QString::fromLatin1(StoreKeyPath), false) && registry.ValueExists(PreviewWidthValue)
                && registry.ValueExists(PreviewHeightValue)) {
                const QSize stored(registry.ReadInteger(PreviewWidthValue), registry.ReadInteger(PreviewHeightValue));
                if (stored.width() > 0 && stored.height() > 0)
                    previewWindow_->resize(
                        stored.boundedTo(QSize(16384, 16384)).expandedTo(previewWindow_->minimumSizeHint()));
            }
            registry.CloseKey();
        } catch (const ERegistryException&) {
        }
    }
    previewKind_ = kind;
    previewWindow_->setKind(kind);
    previewWindow_->setLanguage(Language);
    previewWindow_->show();
    previewWindow_->raise();
    FollowInPreview();
}

void TForm1::SavePreviewWindowSize(QSize size)
{
    Registry registry;
    registry.OpenKey(QString::fromLatin1(StoreKeyPath), true);
    registry.WriteInteger(PreviewWidthValue, size.width());
    registry.WriteInteger(PreviewHeightValue, size.height());
    registry.CloseKey();
}

// The rename's checks without their warnings (the list's lines are not asked for: the
// table shows what the folder holds); a refusal is said in the window instead.
void TForm1::FollowInPreview()
{
    if (!previewWindow_ || !previewWindow_->isVisible())
        return;
    previewWindow_->setLanguage(Language);
    const RunInputs inputs = runInputs(1);
    if (const std::optional<RenameRefusal> refusal = renameRefusal(Folder::open(inputs.folder), inputs)) {
        previewWindow_->showRefusal(refusal->message(Language));
        return;
    }
    previewWindow_->follow({previewKind_, inputs.folder, inputs.commonName, inputs.separatorInForce(), inputs.extension,
                            inputs.order, inputs.companions});
}

void TForm1::ClosePreviewWith(const QCloseEvent* event)
{
    if (event->isAccepted() && previewWindow_ && previewWindow_->isVisible())
        previewWindow_->close();
}
