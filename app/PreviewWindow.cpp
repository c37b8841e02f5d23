/*
 * Keeps a table, a line of counts and a run button in step with one PreviewRequest. follow stores
 * the request, watches its folder and starts fill_; when fill_ settles, showRows hands the rows to
 * the model and showSummary rewrites the counts. A change in the folder restarts a short timer,
 * whose timeout foresees the same request again through previewAgain. A non-null refusal_
 * overrides all of this: it takes the place of the counts and holds previews back until follow
 * clears it. The run itself is only asked for, through runRequested.
 */
#include "app/PreviewWindow.h"

#include "app/DesignedFont.h"
#include "app/PreviewTableModel.h"
#include "app/runs/PreviewSteps.h"
#include "app/texts/Texts.h"
#include "platform/Folder.h"
#include "platform/Utf8Text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A folder changing under a run changes with every entry: the preview waits for a pause.
constexpr int FolderStillMilliseconds = 150;

} // namespace

PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      model_(new PreviewTableModel(this)),
      table_(new QTableView(this)),
      summary_(new QLabel(this)),
      onlySkipped_(new QCheckBox(this)),
      runButton_(new QPushButton(this)),
      closeButton_(new QPushButton(this))
{
    setObjectName(QStringLiteral("PreviewWindow"));
    table_->setObjectName(QStringLiteral("PreviewTable"));
    summary_->setObjectName(QStringLiteral("PreviewSummary"));
    onlySkipped_->setObjectName(QStringLiteral("PreviewOnlySkipped"));
    runButton_->setObjectName(QStringLiteral("PreviewRunButton"));
    closeButton_->setObjectName(QStringLiteral("PreviewCloseButton"));

    setFont(designedFont()); // as the main window's
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows of one height: the view finds the rows in sight without measuring any other.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The header is fixed, so this is every row's height: the font's height and 6 pixels more, 22
    // for a font 16 high.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(onlySkipped_);
    buttons->addStretch(1);
    buttons->addWidget(runButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addWidget(summary_);
    layout->addLayout(buttons);

    resize(640, 420);
    // The model has no rows yet, so the summary starts with the updating text.
    setTexts();

    connect(&fill_, &PreviewFill::settled, this, &PreviewWindow::showRows);
    connect(onlySkipped_, &QCheckBox::toggled, this, [this](bool only) { model_->setOnlyNotRenamed(only); });
    // kind() is read at the click, not at the connection, so the button asks for whichever run the
    // window offers by then.
    connect(runButton_, &QPushButton::clicked, this, [this] { Q_EMIT runRequested(kind()); });
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this); // owned by the window
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    folderChangeOwed_.setSingleShot(true);
    folderChangeOwed_.setInterval(FolderStillMilliseconds);
    // start() on a running timer begins the wait anew: changes at 0, 100 and 200 ms lead to one
    // preview, at about 350 ms.
    connect(&folderWatch_, &QFileSystemWatcher::directoryChanged, this, [this] { folderChangeOwed_.start(); });
    connect(&folderChangeOwed_, &QTimer::timeout, this, &PreviewWindow::previewAgain);
    // Names are measured in the rows in sight only, so the columns fit again after a scroll.
    columnsToFit_.setSingleShot(true);
    // Restarted by each scroll step in the same way, so the columns are measured once the
    // scrolling pauses and not at every step.
    columnsToFit_.setInterval(50);
    connect(&columnsToFit_, &QTimer::timeout, this, [this] {
        table_->resizeColumnToContents(PreviewTableModel::OldName);
        table_->resizeColumnToContents(PreviewTableModel::NewName);
    });
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, &columnsToFit_, qOverload<>(&QTimer::start));
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::setLanguage(InterfaceLanguage language)
{
    language_ = language;
    model_->setLanguage(language);
    setTexts();
}

void PreviewWindow::setTexts()
{
    setWindowTitle(localized(language_, Texts::PreviewWindowTitle));
    table_->setAccessibleName(localized(language_, Texts::PreviewWindowTitle));
    onlySkipped_->setText(localized(language_, Texts::OnlySkippedFilter));
    runButton_->setText(localized(language_, kind() == PreviewRequest::Kind::Renumbering ? Texts::RunRenumberButton
                                                                                         : Texts::RunRenameButton));
    closeButton_->setText(localized(language_, Texts::ClosePreviewButton));
    showSummary();
}

void PreviewWindow::setKind(PreviewRequest::Kind kind)
{
    kind_ = kind;
    setTexts();
}

void PreviewWindow::follow(const PreviewRequest& request)
{
    kind_ = request.kind;
    // After a refusal even an equal request has to go on, since showRefusal emptied the table and
    // stopped the fill.
    if (request_ && *request_ == request && refusal_.isNull())
        return;
    // Worked out before request_ is overwritten, as it compares the old folder with the new one.
    const bool otherFolder = !request_ || request_->folder != request.folder;
    request_ = request;
    refusal_ = QString();
    // The watch is set before the preview starts, so that a change made while the folder is being
    // read is noticed and brings another preview.
    if (otherFolder)
        watchFolder(request.folder);
    setTexts();
    previewAgain();
}

void PreviewWindow::showRefusal(const QString& message)
{
    // Both are stopped first, so neither a running fill nor an owed one puts rows back under the
    // refusal. The request and the folder's watch stay: follow uses them to tell whether the
    // folder is another one.
    fill_.stop();
    folderChangeOwed_.stop();
    refusal_ = message;
    model_->setRows(nullptr);
    showSummary();
}

void PreviewWindow::previewAgain()
{
    // The watch outlives a refusal, so the timer can still fire during one; it must then leave the
    // message alone.
    if (!request_ || !refusal_.isNull())
        return;
    fill_.start(*request_);
    showSummary();
}

void PreviewWindow::watchFolder(const QString& folder)
{
    // Qt warns when asked to remove an empty list, hence the check.
    if (const QStringList watched = folderWatch_.directories(); !watched.isEmpty())
        folderWatch_.removePaths(watched);
    // Qt passes names on as UTF-8: a folder whose name is not would have another folder
    // watched, or none, so it is watched through the open folder (the watch stays on it).
    if (std::none_of(folder.begin(), folder.end(), isUndecodedByte)) {
        folderWatch_.addPath(folder);
        return;
    }
    // When no such path can be had the folder goes unwatched, and the preview is renewed only by
    // follow.
    const Folder open = Folder::open(folder);
    if (const QString lasting = open.pathWhileOpen(); !lasting.isEmpty())
        folderWatch_.addPath(lasting);
}

void PreviewWindow::showRows(std::shared_ptr<const PreviewRows> rows)
{
    // Whoever was reading at some row goes on reading there.
    const int scrolledTo = table_->verticalScrollBar()->value();
    model_->setRows(std::move(rows));
    table_->verticalScrollBar()->setValue(scrolledTo);
    table_->resizeColumnToContents(PreviewTableModel::OldName);
    table_->resizeColumnToContents(PreviewTableModel::NewName);
    showSummary();
}

void PreviewWindow::showSummary()
{
    // The order matters: a refusal comes before everything, and while a fill is busy the rows
    // still in the table are older than the request, so their counts are not shown.
    if (!refusal_.isNull()) {
        summary_->setText(refusal_);
        return;
    }
    const PreviewRows* rows = model_->rows();
    if (fill_.busy() || !rows) {
        summary_->setText(localized(language_, Texts::PreviewUpdating));
        return;
    }
    // Counts are clamped, not wrapped, to what the summary's qint32 can hold. The second number
    // covers every row not sure to be renamed, and the last two say how many of those may be
    // skipped or are in place: 5 to rename, 2 skipped, 1 that may be and 3 in place give 5, 6, 1,
    // 3.
    const auto count = [](std::size_t n) { return static_cast<qint32>(std::min<std::size_t>(n, INT32_MAX)); };
    summary_->setText(previewSummaryLine(language_, count(rows->renamedCount()),
                                         count(rows->skippedCount() + rows->maySkipCount() + rows->inPlaceCount()),
                                         count(rows->maySkipCount()), count(rows->inPlaceCount())));
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    fill_.stop();
    folderChangeOwed_.stop();
    if (const QStringList watched = folderWatch_.directories(); !watched.isEmpty())
        folderWatch_.removePaths(watched);
    // The window object may be shown again. Without a stored request the next follow counts as
    // another folder, so even the same request sets the watch removed above and fills the table
    // anew.
    request_.reset();
    model_->setRows(nullptr);
    // Sent while the window still has its size, for whoever keeps it.
    Q_EMIT closing(size());
    event->accept();
}
