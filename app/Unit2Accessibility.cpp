// What a screen reader finds in the about box: the title as the program's name and version,
// the photograph for what it shows, the link and the button with what they do. The masking
// strips and the blank credit lines only serve the picture and stay out of the reader's way.

#include "app/Unit2.h"

#include "BuildInfo.h"
#include "app/texts/Texts.h"
#include "app/controls/ScreenReaderTree.h"
#include "ui_Unit2.h"

#include <QRegularExpression>

QString homePageAddress()
{
    return QString::fromUtf8(BuildInfo::homePage);
}

namespace {

// "  - =Varnex  (v2.0) = -" reads "Varnex (v2.0)": the dashes and equals signs frame the
// painted title and mean nothing spoken.
QString spokenTitle(const QString& painted)
{
    static const QRegularExpression frame(QStringLiteral("^[\\s=-]+|[\\s=-]+$"));
    return QString(painted).remove(frame).simplified();
}

} // namespace

void TForm2::prepareReaderTree()
{
    setReaderRole(this, QAccessible::Dialog);
    setReaderRole(ui->Panel1, QAccessible::Pane);
    setReaderRole(ui->Label2, QAccessible::Heading);
    hideFromReaders(ui->Panel2);
    hideFromReaders(ui->Panel3);
    ui->Label2->setAccessibleName(spokenTitle(ui->Label2->text()));
}

void TForm2::setAccessibleTexts()
{
    ui->Panel1->setAccessibleName(localized(language_, Texts::AboutPanelName));
    ui->Image1->setAccessibleName(localized(language_, Texts::AboutPhotograph));
    ui->Label7->setAccessibleDescription(localized(language_, Texts::AboutHomePageTold, homePageAddress()));
    ui->Button1->setAccessibleDescription(localized(language_, Texts::AboutCloseTold));
}
