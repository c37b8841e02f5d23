#include "app/Unit2.h"

#include "BuildInfo.h"
#include "app/DesignedFont.h"
#include "app/controls/PaletteColours.h"
#include "app/Pictures.h"
#include "app/texts/Texts.h"
#include "app/controls/ControlAccessibility.h"
#include "app/controls/LinkLabel.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/JpegDecoder.h"
#include "platform/ShellOpen.h"
#include "ui_Unit2.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>

// Does not own the box: AboutButtonClick points it at its local instance before exec and resets it
// to null afterwards.
TForm2* Form2 = nullptr;

namespace {

// The labels size themselves to their text; an empty one keeps the size of one blank.
void sizeToText(QLabel* label)
{
    // Measured with the label's own font, so fonts and text must be set before this runs.
    const QFontMetrics metrics(label->font());
    const QString text = label->text().isEmpty() ? QStringLiteral(" ") : label->text();
    label->resize(metrics.horizontalAdvance(text), metrics.height());
}

// A file that cannot be opened gives a null image, which showPicture tests for.
QImage readJpeg(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return decodeJpeg(file.readAll());
}

// "about.jpg" -> "about@2x.jpg"
QString doubleSizePath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last slash: in "a.b/about" the dot is at 1 and the slash at 3,
    // so the suffix goes at the end, "a.b/about@2x".
    const qsizetype at = dot > slash ? dot : path.size();
    return path.left(at) + QStringLiteral("@2x") + path.mid(at);
}

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

} // namespace

TForm2::TForm2(InterfaceLanguage language, QWidget* centreOver)
    : TForm2(language, centreOver, QStringLiteral(":/pictures/about.jpg"))
{
}

TForm2::TForm2(InterfaceLanguage language, QWidget* centreOver, const QString& picturePath)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TForm2>()),
      Timer1(new QTimer(this)),
      language_(language),
      centreOver_(centreOver)
{
    installControlAccessibility();
    ui->setupUi(this);
    applyDesignedLook();
    showPicture(picturePath);
    connectHandlers();
    Timer1->start();
}

// Defined here, where Ui::TForm2 is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
TForm2::~TForm2() = default;

void TForm2::applyDesignedLook()
{
    setFont(designedFont());
    setFixedSize(263, 158);
    setWindowModality(Qt::ApplicationModal);
    setWindowIcon(programIcon());

    QFont bold = designedFont(12);
    bold.setBold(true);
    ui->Label1->setFont(bold);
    QFont italic = designedFont();
    italic.setItalic(true);
    ui->Label5->setFont(italic);
    QFont underlined = designedFont();
    underlined.setUnderline(true);
    ui->Label7->setFont(underlined);

    followPalette();
    prepareReaderTree();
    // The label shows just the host; an address without a scheme parses with an empty host and is
    // shown whole.
    const QUrl address(homePageAddress());
    ui->Label7->setText(address.host().isEmpty() ? homePageAddress() : address.host());
    ui->Label7->setAddress(homePageAddress());

    // The strips mask the scrolling lines, so they stay above every label.
    ui->Panel2->raise();
    ui->Panel3->raise();
    for (QLabel* label : {ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6, static_cast<QLabel*>(ui->Label7)})
        sizeToText(label);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One pixel every 110 ms is about nine pixels a second.
    Timer1->setInterval(110);
    Timer1->setTimerType(Qt::PreciseTimer);
}

void TForm2::connectHandlers()
{
    connect(Timer1, &QTimer::timeout, this, &TForm2::MoveText);
    connect(ui->Label7, &LinkLabel::mouseMoved, this, &TForm2::ChangeColor1);
    connect(ui->Label7, &LinkLabel::mouseLeft, this, &TForm2::ChangeColor2);
    connect(ui->Label7, &LinkLabel::clicked, this, &TForm2::HomePage);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm2::CloseForm);
}

// A picture that cannot be read or decoded leaves Image1 empty; the box opens all the same.
// On a scaled screen the same photograph at twice the size, where there is one beside it,
// keeps the picture sharp; Image1 stretches whichever it shows to its designed size.
void TForm2::showPicture(const QString& path)
{
    QImage picture;
    if (devicePixelRatioF() > 1.0)
        picture = readJpeg(doubleSizePath(path));
    // Null when the double-size file failed to load and also at a ratio of 1.0, where it was not
    // tried.
    if (picture.isNull())
        picture = readJpeg(path);
    if (!picture.isNull())
        ui->Image1->setPixmap(QPixmap::fromImage(picture));
}

// Pure blue as designed, or on a dark palette its link colour made readable.
void TForm2::followPalette()
{
    // These labels carry an explicit text colour that a new window palette does not replace, so
    // changeEvent has to run this again.
    setTextColour(ui->Label2, designedLinkColour(palette()));
    setTextColour(ui->Label7, designedLinkColour(palette()));
}

void TForm2::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Qt sends ActivationChange on losing activation too, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ActivateForm();
    else if (event->type() == QEvent::PaletteChange)
        followPalette();
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centring happens once, so a box the user has moved stays put if shown again.
    if (centred_ || !centreOver_)
        return;
    centred_ = true;
    QRect frame = frameGeometry();
    frame.moveCenter(centreOver_->frameGeometry().center());
    move(frame.topLeft());
}

// Only Button1 closes the box from the keyboard (Enter, as the default button); Escape
// is not bound to anything.
void TForm2::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject the box on Escape, so the plain key is stopped before reaching it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::ActivateForm()
{
    setWindowTitle(localized(language_, Texts::AboutTitle));
    ui->Label3->setText(localized(language_, Texts::AboutLine3));
    ui->Label4->setText(localized(language_, Texts::AboutLine4));
    ui->Label5->setText(localized(language_, Texts::AboutLine5));
    ui->Label6->setText(localized(language_, Texts::AboutLine6));
    ui->Button1->setText(localized(language_, Texts::AboutClose));
    setAccessibleTexts();
    // The new texts differ in width, so the labels are measured again after they are set.
    for (QLabel* label : {ui->Label3, ui->Label4, ui->Label5, ui->Label6})
        sizeToText(label);
    ui->Button1->setFocus();
}

void TForm2::MoveText()
{
    for (QLabel* label : {ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6}) {
        // A label at 3 moves to 2, and at 2 it jumps to 80, so a full cycle takes 79 ticks,
        // roughly 8.7 seconds. Each label wraps by itself.
        const int top = label->y() < 3 ? 80 : label->y() - 1;
        label->move(label->x(), top);
    }
}

void TForm2::ChangeColor1()
{
    setTextColour(ui->Label7, hoveredLinkColour(palette()));
}

void TForm2::ChangeColor2()
{
    setTextColour(ui->Label7, designedLinkColour(palette()));
}

// Where no browser is set up (no xdg-open, no desktop), Qt only says so on stderr.
void TForm2::HomePage()
{
    if (openAddress(homePageAddress(), winId()))
        return;
    const QString text = localized(language_, Texts::NothingOpensTheLink, homePageAddress());
    if (dialogs_) {
        dialogs_->warning(this, localized(language_, Texts::Warning), text);
        return;
    }
    QtDialogs own(messageErrorPicture(), messageQuestionPicture());
    own.warning(this, localized(language_, Texts::Warning), text);
}

void TForm2::CloseForm()
{
    // Closing ends the exec call in AboutButtonClick, which then releases the box.
    close();
}
