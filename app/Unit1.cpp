#include "app/Unit1.h"

#include "app/Unit1Guarded.h"

#include "app/DesignedFont.h"
#include "app/FocusFrameStyle.h"
#include "app/KeyboardShortcuts.h"
#include "app/Pictures.h"
#include "app/QtTranslations.h"
#include "app/Settings.h"
#include "app/Unit2.h"
#include "app/controls/ControlAccessibility.h"
#include "app/controls/ScreenReaderTree.h"
#include "app/controls/TypedLengthLimit.h"
#include "app/runs/RenameRules.h"
#include "app/runs/RenameSteps.h"
#include "platform/DirectoryListing.h"
#include "platform/Folder.h"
#include "platform/Registry.h"
#include "platform/ShownNames.h"
#include "platform/dialogs/Dialogs.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLocale>
#include <QScreen>
#include <QShortcut>
#include <QToolTip>

TForm1::TForm1(Dialogs* externalDialogs, QWidget* parent, StartupListing listing)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TForm1>()),
      ownDialogs_(externalDialogs ? nullptr
                                  : std::make_unique<QtDialogs>(messageErrorPicture(), messageQuestionPicture())),
      dialogs_(externalDialogs ? *externalDialogs : *ownDialogs_),
      startupListing_(listing)
{
    installControlAccessibility();
    ui->setupUi(this);
    for (QToolButton* button : {ui->FolderButton, ui->RenameButton, ui->AboutButton, ui->CloseButton})
        pressLaterForScreenReaders(button);
    applyDesignedLook();
    connectHandlers();
    connectShortcuts();
    followInPreviewWindow();
    acceptFolderDrops();
    guarded([this] { CreateForm(); });
}

TForm1::~TForm1() = default;

void TForm1::applyDesignedLook()
{
    setFont(designedFont());
    // Menus, boxes, tips and any other window of the program take no font from this one
    // (a window inherits none from another): they share it as the program's own.
    QApplication::setFont(designedFont());
    useFocusFrameStyle();
    ui->Label1->adjustSize(); // sized to its text, whatever the start-up gets to set

    setFixedSize(238, 368);
    setWindowIcon(programIcon());
    followPalette();
    if (QLocale::system().textDirection() == Qt::RightToLeft)
        setLayoutDirection(Qt::RightToLeft);
    setReaderRole(this, QAccessible::Window);

    new TypedLengthLimit(1, ui->Edit3); // owned by Edit3
    // Ties each label to its control for screen readers; without a mnemonic nothing shows.
    ui->Label1->setBuddy(ui->Edit2);
    ui->Label2->setBuddy(ui->ExtBox);
    ui->ExtBox->setProgramText(QString());
    ui->ExtBox->setFocus();
}

void TForm1::connectHandlers()
{
    connect(ui->FolderButton, &QToolButton::clicked, this, [this] { guarded([this] { SelectDir(); }); });
    connect(ui->RenameButton, &QToolButton::clicked, this, [this] { guarded([this] { RenFiles(); }); });
    connect(ui->AboutButton, &QToolButton::clicked, this, [this] { guarded([this] { AboutButtonClick(); }); });
    connect(ui->CloseButton, &QToolButton::clicked, this, [this] { guarded([this] { CloseButtonClick(); }); });
    connect(ui->RusPanel, &PanelButton::clicked, this, [this] { guarded([this] { RusLanguage(); }); });
    connect(ui->EngPanel, &PanelButton::clicked, this, [this] { guarded([this] { EngLanguage(); }); });
    connect(ui->SeparatorCheck, &QCheckBox::toggled, this, [this] { guarded([this] { SeparatorClick(); }); });
    connect(ui->ExtBox, &ExtComboBox::textChangedByUser, this, [this] { guarded([this] { ExtChange(); }); });
    connect(ui->InfoList, &InfoListBox::mouseMoved, this,
            [this](int x, int y) { guarded([this, x, y] { InfoListMouseMove(x, y); }); });
    connect(ui->InfoList, &InfoListBox::contextMenuRequested, this,
            [this](QPoint at) { guarded([this, at] { InfoListContextMenu(at); }); });
}

// The keys run the same handlers as the clicks, through the same guard. Escape only ever
// cancels a running rename: pressed at any other time it must not close the window.
void TForm1::connectShortcuts()
{
    const auto bind = [this](const QKeySequence& keys, auto handler) {
        auto* shortcut = new QShortcut(keys, this); // owned by the window
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    bind(KeyboardShortcuts::chooseFolder(), &TForm1::SelectDir);
    bind(KeyboardShortcuts::renameFiles(), &TForm1::RenFiles);
    bind(KeyboardShortcuts::previewRename(), &TForm1::PreviewRename);
    bind(KeyboardShortcuts::previewRenumbering(), &TForm1::PreviewRenumbering);
    bind(KeyboardShortcuts::renumberFiles(), &TForm1::RenumberFiles);
    bind(KeyboardShortcuts::undoRename(), &TForm1::UndoRename);
    bind(KeyboardShortcuts::about(), &TForm1::AboutButtonClick);
    bind(KeyboardShortcuts::close(), &TForm1::CloseButtonClick);
    bind(KeyboardShortcuts::russian(), &TForm1::RusLanguage);
    bind(KeyboardShortcuts::english(), &TForm1::EngLanguage);
    auto* cancel = new QShortcut(KeyboardShortcuts::cancelRename(), this);
    connect(cancel, &QShortcut::activated, this, [this] {
        guarded([this] {
            if (RenameInProgress)
                CloseButtonClick();
        });
    });
}

void TForm1::warn(const QString& message)
{
    dialogs_.warning(this, localized(Texts::Warning), message);
}

void TForm1::CreateForm()
{
    std::optional<StoreFileFault> replacedStore;
    LoadSettings(Language, &replacedStore);
    loadNumberingOrder();
    if (replacedStore)
        warn(storeReplacedText(Language, *replacedStore));

    showFolder();
    runs_.offerSavedUndo(Dir);
    ui->Edit2->setText(commonNameOfFolder(LastPathComponent(Dir)));
    ui->Edit3->setText(Separator);
    ui->ExtBox->setProgramText(Ext);

    switch (Language) {
    case InterfaceLanguage::Russian:
        RusLanguage();
        break;
    case InterfaceLanguage::English:
        EngLanguage();
        break;
    }

    if (SeparatorEnable)
        setSeparatorChecked(!Separator.isEmpty());
    SeparatorClick();

    if (startupListing_ == StartupListing::OnceShown)
        startupListingOwed_ = true;
    else
        ExtChange();
}

// The window is painted at the first turn of the event loop after it was shown, and the
// listing, which yields per entry, follows it there.
void TForm1::runOwedStartupListing()
{
    if (!startupListingOwed_)
        return;
    startupListingOwed_ = false;
    const quint64 generation = runs_.listGeneration();
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            guarded([this, generation] {
                // Whatever took the list over first (a listing typed for, a run) has listed.
                if (generation == runs_.listGeneration() && !runs_.runActive())
                    ExtChange();
            });
        },
        Qt::QueuedConnection);
}

// A change of state runs SeparatorClick as a click would, but directly, so that a store
// error travels up to the handler that made the change instead of through Qt's signal code.
void TForm1::setSeparatorChecked(bool checked)
{
    if (ui->SeparatorCheck->isChecked() == checked)
        return;
    {
        const QSignalBlocker blocker(ui->SeparatorCheck);
        ui->SeparatorCheck->setChecked(checked);
    }
    SeparatorClick();
}

void TForm1::SaveSettings()
{
    Registry registry;
    registry.OpenKey(QString::fromLatin1(StoreKeyPath), true);
    registry.WriteString(QStringLiteral("Dir"), Dir);
    registry.WriteString(QStringLiteral("Ext"), Ext);
    registry.WriteString(QStringLiteral("Separator"), ui->Edit3->text());
    registry.WriteBool(QStringLiteral("SeparatorEnable"), ui->SeparatorCheck->isChecked());
    registry.WriteInteger(QStringLiteral("Language"), storedLanguageNumber(Language));
    registry.CloseKey();
    if (const std::optional<StoreFileFault> replaced = registry.replacedStore())
        warn(storeReplacedText(Language, *replaced));
}

void TForm1::setLanguageTexts()
{
    ui->FolderButton->setToolTip(localized(Texts::ChooseFolderHint));
    ui->RenameButton->setToolTip(localized(Texts::RenameHint));
    ui->AboutButton->setToolTip(localized(Texts::AboutHint));
    ui->CloseButton->setToolTip(localized(Texts::CloseHint));
    ui->Label1->setText(localized(Texts::CommonNameLabel));
    ui->Label1->adjustSize();
    ui->Label2->setText(localized(Texts::MaskLabel));
    ui->SeparatorCheck->setText(localized(Texts::SeparatorLabel));
    setAccessibleTexts();
    speakQtTextsIn(Language);
    FollowInPreview();
}

void TForm1::RusLanguage()
{
    Language = InterfaceLanguage::Russian;
    setLanguageTexts();
    SaveSettings();
}

void TForm1::EngLanguage()
{
    Language = InterfaceLanguage::English;
    setLanguageTexts();
    SaveSettings();
}

void TForm1::SeparatorClick()
{
    ui->Edit3->setEnabled(ui->SeparatorCheck->isChecked());
    SaveSettings();
}

void TForm1::InfoListMouseMove(int X, int Y)
{
    InfoListBox* list = ui->InfoList;
    if (list->count() == 0) {
        list->setToolTip(QString());
        return;
    }
    const int index = list->lineAt(QPoint(X, Y));
    if (index < 0 || list->line(index) == list->toolTip())
        return;
    QToolTip::hideText();
    list->setToolTip(list->line(index));
}

void TForm1::CloseButtonClick()
{
    if (RenameInProgress) {
        RenameInProgress = false;
        return;
    }
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    event->accept();
    CloseForm(event);
    ClosePreviewWith(event);
}

void TForm1::CloseForm(QCloseEvent* event)
{
    if (RenameInProgress)
        event->ignore();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    runOwedStartupListing();
    if (centred_)
        return;
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// A newer listing, or a run that takes over the list, supersedes one still running.
void TForm1::ExtChange()
{
    runs_.list(Dir, ui->ExtBox->currentText());
}

void TForm1::yieldToEventLoop()
{
    QCoreApplication::processEvents();
}

bool TForm1::runInProgress() const
{
    return RenameInProgress;
}

void TForm1::setRunInProgress(bool inProgress)
{
    RenameInProgress = inProgress;
}

void TForm1::clearList()
{
    ui->InfoList->clear();
}

void TForm1::addLine(const QString& line)
{
    ui->InfoList->addLine(line);
}

void TForm1::addNameLine(QByteArrayView name)
{
    ui->InfoList->addNameLine(name);
}

void TForm1::addDrawnLine(const std::shared_ptr<const LineSource>& source, std::size_t index)
{
    ui->InfoList->addDrawnLine(source, index);
}

void TForm1::followList(bool follow)
{
    if (follow)
        ui->InfoList->beginFollowing();
    else
        ui->InfoList->endFollowing();
}

void TForm1::writeCountLine(qint64 count)
{
    ui->Edit4->setText(localized(Texts::CountLine, QString::number(count)));
}

void TForm1::SelectDir()
{
    const QString title = localized(Texts::FolderChooserTitle);
    if (const std::optional<QString> chosen = dialogs_.chooseFolder(this, title, Dir)) {
        // The browser hands back names as text: one it could not decode may stand for more
        // than one folder, and is then kept out like a choice without a path.
        if (const std::optional<QString> folder = pathOfDecodedPath(*chosen))
            Dir = *folder;
        else
            warn(localized(Texts::FolderNameUndecodable));
    }
    saveAndShowFolder();
}

// The folder line is only read: a folder whose name holds controls or direction marks shows
// them escaped, as the list shows names, so that the line cannot pass for another folder.
void TForm1::showFolder()
{
    ui->Edit1->setText(shownName(fileSystemName(Dir)));
}

void TForm1::saveAndShowFolder()
{
    SaveSettings();
    showFolder();
    runs_.offerSavedUndo(Dir);
    ui->Edit2->setText(commonNameOfFolder(LastPathComponent(Dir)));
    ExtChange();
    FollowInPreview();
}

void TForm1::AboutButtonClick()
{
    auto about = std::make_unique<TForm2>(Language, this);
    about->setDialogs(&dialogs_);
    Form2 = about.get();
    about->exec();
    Form2 = nullptr;
}

RunInputs TForm1::runInputs(qsizetype listLines) const
{
    return {ui->Edit2->text(),
            ui->Edit3->text(),
            ui->SeparatorCheck->isChecked(),
            lowerAsciiLetters(ui->ExtBox->currentText()),
            listLines,
            Dir,
            runs_.numberingOrder(),
            numberCompanions_};
}

QString TForm1::separatorInForce() const
{
    return RunInputs::separatorInForce(ui->SeparatorCheck->isChecked(), Separator);
}

std::optional<RunInputs> TForm1::checkedInputs(const Folder& folder, Inputs taking)
{
    const RunInputs inputs = runInputs(listLinesForTheCheck());
    const std::optional<RenameRefusal> refusal = renameRefusal(folder, inputs);
    if (taking == Inputs::Taken && (!refusal || refusal->inputsTaken())) {
        Separator = inputs.separator;
        Ext = inputs.extension;
    }
    if (refusal) {
        refuse(*refusal);
        return std::nullopt;
    }
    return inputs;
}

void TForm1::RenFiles()
{
    Folder folder = Folder::open(Dir);
    const std::optional<RunInputs> inputs = checkedInputs(folder);
    if (!inputs)
        return;
    const bool confirmed = dialogs_.confirm(this, localized(Texts::Confirmation), localized(Texts::ConfirmRename, Ext));
    if (!confirmed)
        return;

    SaveSettings();

    // The switch may be toggled during the run, and a rename started inside its yields sets
    // the separator and extension its remaining entries take.
    NewNames names{inputs->commonName, inputs->separator, [this] { return separatorInForce(); }, [] { return Ext; },
                   inputs->companions};
    // The list most likely showed this folder's entries: enough to size the collection.
    RenameSteps steps(std::move(folder), inputs->folder, std::move(names),
                      static_cast<std::size_t>(ui->InfoList->count()), runs_.names());
    runs_.run(steps);
}

// The list check counts lines. A listing still reading a large folder shows none yet, however
// many matches the folder holds: its reading is finished first, and its matches count.
qsizetype TForm1::listLinesForTheCheck()
{
    const qsizetype lines = ui->InfoList->count();
    return lines == 0 && runs_.listingFindsMatches() ? 1 : lines;
}

// The warning, and the focus on the control at fault.
void TForm1::refuse(const RenameRefusal& refusal)
{
    warn(refusal.message(Language));
    if (QWidget* atFault = controlAtFault(refusal.control))
        atFault->setFocus();
}

QWidget* TForm1::controlAtFault(RenameRefusal::Control control) const
{
    switch (control) {
    case RenameRefusal::Control::ExtBox:
        return ui->ExtBox;
    case RenameRefusal::Control::Edit3:
        return ui->Edit3;
    case RenameRefusal::Control::Edit2:
        return ui->Edit2;
    case RenameRefusal::Control::Edit1:
        return ui->Edit1;
    case RenameRefusal::Control::None:
        break;
    }
    return nullptr;
}
