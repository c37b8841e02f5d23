#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

void QtDialogs::warning(QWidget* owner, const QString& title, const QString& text)
{
    QMessageBox::critical(owner, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtDialogs::confirm(QWidget* owner, const QString& title, const QString& text)
{
    return QMessageBox::question(owner, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
        == QMessageBox::Yes;
}

void QtDialogs::error(QWidget* owner, const QString& message)
{
    QMessageBox::critical(owner, QApplication::applicationName(), errorDisplayText(message),
                          QMessageBox::Ok, QMessageBox::Ok);
}

std::optional<QString> QtDialogs::chooseFolder(QWidget* owner, const QString& title,
                                               const QString& initialFolder)
{
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, initialFolder);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

QString errorDisplayText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}
