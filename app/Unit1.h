#pragma once

#include "RenameRecord.h"

#include <QWidget>
#include <memory>
#include <optional>

class Dialogs;
class DirectoryHandle;
class MatchingEntryListing;
class QCloseEvent;
class QMimeData;
namespace Ui {
class TForm1;
}

// The main window. Every rule of the program lives in one of its handlers below.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Runs CreateForm before returning. The window answers its message boxes and the folder
    // browser through `dialogs` (a Qt implementation when none is given).
    explicit TForm1(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    qint32 Language = 0; // 0 = English, 1 = Russian

    void CreateForm();
    void SelectDir();
    void RenFiles();
    void RenumberFiles();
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
    // A folder dropped on the window, taken as SelectDir takes a chosen one.
    void FolderDrop(const QString& folder);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseForm(QCloseEvent* event);
    void applyDesignedLook();
    void connectHandlers();
    void connectShortcuts();
    void acceptFolderDrops();
    void setLanguageTexts();   // from Language
    void setAccessibleTexts(); // from Language, with the shortcut keys
    void setSeparatorChecked(bool checked);
    template <typename Handler> void guarded(Handler&& handler);
    void yieldToEventLoop();
    void writeCountLine(qint64 count);
    void writeOwedCountLine(quint64 runGeneration, qint64 count);
    void warn(const QString& english, const QString& russian);
    QString pick(const QString& english, const QString& russian) const;
    QString summaryLine(qint32 renamed, qint32 skipped) const;
    void showFolder();
    bool runActive() const;
    bool canUndo() const;
    std::optional<QString> droppableFolder(const QMimeData* data) const;
    std::optional<QString> takeDrag(QDropEvent* event); // the folder, when it is taken
    void keepRun(RenameRecord record, quint64 runNumber);
    std::optional<QString> checkedCommonName(const DirectoryHandle& folder);
    void undoMovedTogether(const RenameRecord& record, int directoryFd, bool sameFolder, qint32& restored,
                           qint32& skipped);

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs& dialogs_;
    quint64 listGeneration_ = 0;                    // bumped whenever InfoList is cleared for new content
    std::unique_ptr<MatchingEntryListing> listing_; // the listing in progress; a newer one replaces it
    bool countLineOwed_ = false;                    // a listing began and has not yet written its count line
    int runsActive_ = 0;                            // renaming loops (renames and undos) not yet returned
    quint64 runsStarted_ = 0;
    RenameRecord lastRun_; // what the last started of the finished runs renamed
    quint64 lastRunNumber_ = 0;
    bool centred_ = false;
};
