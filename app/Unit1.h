#pragma once

#include "app/DroppedPlace.h"
#include "app/PreviewFill.h"
#include "app/runs/RenameChecks.h"
#include "app/runs/RunHost.h"
#include "app/runs/RunSession.h"
#include "app/texts/InterfaceLanguage.h"
#include "app/texts/Texts.h"

#include <QWidget>
#include <memory>
#include <optional>

class Dialogs;
class Folder;
class QCloseEvent;
class QMenu;
class QMimeData;
class PreviewWindow;
namespace Ui {
class TForm1;
}

// The main window. Every rule of the program lives in one of its handlers below; what the
// runs share lives in the run layer (RunSession), for which the window is the host.
class TForm1 : public QWidget, private RunHost {
    Q_OBJECT
public:
    // When CreateForm's last step, the listing, runs: before the constructor returns, or once
    // the window has been shown, so that a large folder never keeps the window off the screen.
    enum class StartupListing { BeforeReturning, OnceShown };

    // Runs CreateForm before returning (its listing as `listing` says). The window answers its
    // message boxes and the folder browser through `dialogs` (a Qt implementation when none
    // is given).
    explicit TForm1(Dialogs* dialogs = nullptr, QWidget* parent = nullptr,
                    StartupListing listing = StartupListing::BeforeReturning);
    ~TForm1() override;

    InterfaceLanguage Language = InterfaceLanguage::English;

    void CreateForm();
    void SelectDir();
    void RenFiles();
    void RenumberFiles();
    // Shows what RenFiles would do, entry by entry, without doing it.
    void PreviewRename();
    // Shows what RenumberFiles would do, entry by entry, without doing it.
    void PreviewRenumbering();
    // The preview in a window of its own, following the window's inputs while it is open.
    void OpenPreviewWindow(PreviewRequest::Kind kind);
    void FollowInPreview();
    void SavePreviewWindowSize(QSize size);
    // The preview window closes with the main one.
    void ClosePreviewWith(const QCloseEvent* event);
    PreviewWindow* previewWindow() const { return previewWindow_; }
    void AboutButtonClick();
    void CloseButtonClick();
    void RusLanguage();
    void EngLanguage();
    void SeparatorClick();
    void ExtChange();
    void InfoListMouseMove(int X, int Y);
    void SaveSettings();

    // The result list's context menu and what it offers.
    void InfoListContextMenu(const QPoint& globalPos);
    void CopyLine();
    void CopyAll();
    void UndoRename();
    void OpenFolder();
    // The order the series is numbered in, chosen in the menu: remembered in the store, and
    // shown at once by the list and the preview.
    void ChooseNumberingOrder(EntryOrder order);
    // Whether a photo's companions (its RAW, its sidecars) are numbered with it, switched in
    // the menu: remembered in the store, and shown at once by the preview.
    void NumberCompanions(bool on);
    bool numbersCompanions() const { return numberCompanions_; }
    // A folder dropped on the window, taken as SelectDir takes a chosen one.
    void FolderDrop(const QString& folder);
    // Files dropped on the window: their folder, with the first file's extension in ExtBox.
    void FilesDrop(const QString& folder, const QString& extension, bool severalFolders);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseForm(QCloseEvent* event);
    void applyDesignedLook();
    void followPalette(); // the colours and pictures that a dark palette changes
    void connectHandlers();
    void connectShortcuts();
    void followInPreviewWindow();
    void acceptFolderDrops();
    void setLanguageTexts();   // from Language
    void setAccessibleTexts(); // from Language, with the shortcut keys
    void setSeparatorChecked(bool checked);
    void loadNumberingOrder();
    QMenu* addNumberingOrderMenu(QMenu& menu);
    void addCompanionsSwitch(QMenu& menu, const QString& text);
    template <typename Handler> void guarded(Handler&& handler);

    // What the runs need of the window.
    void yieldToEventLoop() override;
    bool runInProgress() const override;
    void setRunInProgress(bool inProgress) override;
    void clearList() override;
    void addLine(const QString& line) override;
    void addNameLine(QByteArrayView name) override;
    void addDrawnLine(const std::shared_ptr<const LineSource>& source, std::size_t index) override;
    void followList(bool follow) override;
    void writeCountLine(qint64 count) override;
    InterfaceLanguage language() const override { return Language; }

    void warn(const QString& message);
    template <typename... Args> QString localized(Text text, const Args&... args) const
    {
        return ::localized(Language, text, args...);
    }
    void saveAndShowFolder();
    void showFolder();
    void runOwedStartupListing();
    qsizetype listLinesForTheCheck();
    QWidget* controlAtFault(RenameRefusal::Control control) const;
    // What a run takes from the window, read once: the list's lines as `listLines`.
    RunInputs runInputs(qsizetype listLines) const;
    // The separator a rename under way gives its next entry: the one the last rename took,
    // while the switch is on.
    QString separatorInForce() const;
    // The rename's checks, each refusal with its warning; the inputs when all pass. A rename
    // takes the separator and the extension into the settings as it checks them; a preview
    // changes nothing.
    enum class Inputs { Taken, LeftAlone };
    std::optional<RunInputs> checkedInputs(const Folder& folder, Inputs taking = Inputs::Taken);
    void refuse(const RenameRefusal& refusal);
    std::optional<DroppedPlace> droppablePlace(const QMimeData* data) const;
    std::optional<DroppedPlace> takeDrag(QDropEvent* event); // the place, when it is taken

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs& dialogs_;
    RunSession runs_{*this};
    bool centred_ = false;
    StartupListing startupListing_ = StartupListing::BeforeReturning;
    bool startupListingOwed_ = false; // CreateForm reached its listing, which waits for the window to show

    bool numberCompanions_ = false;
    PreviewWindow* previewWindow_ = nullptr; // owned by the window once made
    PreviewRequest::Kind previewKind_ = PreviewRequest::Kind::Rename;
};
