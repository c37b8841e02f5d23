// How the main window follows the desktop's palette: the read-only edits take the button
// face, and on a dark palette the door picture is the one drawn with light outlines.

#include "app/Unit1.h"

#include "app/Pictures.h"
#include "ui_Unit1.h"

#include <QEvent>

void TForm1::followPalette()
{
    for (QToolButton* button : {ui->FolderButton, ui->RenameButton, ui->AboutButton, ui->CloseButton})
        button->setIcon(designedPicture(button->objectName(), palette()));
    for (QLineEdit* readOnly : {ui->Edit1, ui->Edit4}) {
        QPalette colours = readOnly->palette();
        colours.setColor(QPalette::Base, palette().color(QPalette::Button));
        readOnly->setPalette(colours);
    }
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        followPalette();
}
