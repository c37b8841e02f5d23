/*
 * Shows modal message boxes and a folder chooser. The three kinds of box all go through ask(),
 * which blocks until the user answers and hands back the button; error() first passes its message
 * through errorDisplayText().
 */
#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// The texts carry what the user typed (an extension, for one), so they are never taken
// for markup: a box shows its text exactly as written.
QMessageBox::StandardButton ask(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    box.exec();
    // Escape or closing the window counts as the box's escape button: with Yes and No that is No,
    // so confirm() then returns false.
    return box.standardButton(box.clickedButton());
}

} // namespace

void QtDialogs::warning(QWidget* owner, const QString& title, const QString& text)
{
    ask(owner, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtDialogs::confirm(QWidget* owner, const QString& title, const QString& text)
{
    return ask(owner, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

void QtDialogs::error(QWidget* owner, const QString& message)
{
    ask(owner, QMessageBox::Critical, QApplication::applicationName(), errorDisplayText(message), QMessageBox::Ok,
        QMessageBox::Ok);
}

std::optional<QString> QtDialogs::chooseFolder(QWidget* owner, const QString& title, const QString& initialFolder)
{
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, initialFolder);
    // A cancelled chooser gives an empty string, handed on as no value.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

QString errorDisplayText(const QString& message)
{
    // Compared by character code: "Disk full" gains a full stop, while a text ending in '.', '!'
    // or ')' stays as it is. back() needs a non-empty text.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}
