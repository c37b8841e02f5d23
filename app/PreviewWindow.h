#pragma once

#include "app/PreviewFill.h"
#include "app/texts/InterfaceLanguage.h"

#include <QFileSystemWatcher>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <optional>

class PreviewTableModel;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

// The preview in a window of its own beside the main one: a table of every entry (old name,
// new name, result), the counts beneath, and the run it foresees. It follows what it is
// given to foresee, and the folder's own changes, without ever holding up the main window.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    void setLanguage(InterfaceLanguage language);
    void setSharedNames(SharedNamesOffer offer) { fill_.setSharedNames(std::move(offer)); }
    // Foresees `request` from now on; the same request again changes nothing.
    void follow(const PreviewRequest& request);
    // What the rename's checks refuse, said where the counts go; no rows.
    void showRefusal(const QString& message);
    // The run the window offers; a request brings its own.
    void setKind(PreviewRequest::Kind kind);
    PreviewRequest::Kind kind() const { return kind_; }
    // Every row is the preview of the last request, or of the folder as it last changed.
    bool settled() const { return !fill_.busy() && !folderChangeOwed_.isActive(); }

    QTableView* table() const { return table_; }
    const PreviewTableModel* model() const { return model_; }

Q_SIGNALS:
    void runRequested(PreviewRequest::Kind kind);
    void closing(QSize size);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setTexts();
    void showRows(std::shared_ptr<const PreviewRows> rows);
    void showSummary();
    void watchFolder(const QString& folder);
    void previewAgain();

    InterfaceLanguage language_ = InterfaceLanguage::English;
    PreviewRequest::Kind kind_ = PreviewRequest::Kind::Rename;
    std::optional<PreviewRequest> request_;
    QString refusal_;
    PreviewFill fill_;
    QFileSystemWatcher folderWatch_;
    QTimer folderChangeOwed_; // the folder changed: foresee again once it has been still a moment
    QTimer columnsToFit_;
    PreviewTableModel* model_;
    QTableView* table_;
    QLabel* summary_;
    QCheckBox* onlySkipped_;
    QPushButton* runButton_;
    QPushButton* closeButton_;
};
