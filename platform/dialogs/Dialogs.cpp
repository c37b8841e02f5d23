#include "platform/dialogs/Dialogs.h"

#include "platform/dialogs/FolderBrowser.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <utility>

namespace {

// The box asks its style for its picture whenever its icon or style changes; this one answers
// with the theme's picture or the program's own, which Qt then draws at the box's pixel ratio.
class MessageBoxPictures final : public QProxyStyle {
public:
    MessageBoxPictures(const QIcon& error, const QIcon& question)
        : QProxyStyle(QApplication::style()->name()),
          error_(QIcon::fromTheme(QStringLiteral("dialog-error"), error)),
          question_(QIcon::fromTheme(QStringLiteral("dialog-question"), question))
    {
    }

    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option, const QWidget* widget) const override
    {
        if (picture == SP_MessageBoxCritical && !error_.isNull())
            return error_;
        if (picture == SP_MessageBoxQuestion && !question_.isNull())
            return question_;
        return QProxyStyle::standardIcon(picture, option, widget);
    }

private:
    QIcon error_;
    QIcon question_;
};

// The texts carry what the user typed (an extension, for one), so they are never taken
// for markup: a box shows its text exactly as written.
// A box is a window of its own and takes no font from its owner unless given it.
QMessageBox::StandardButton ask(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                const QIcon& errorPicture, const QIcon& questionPicture,
                                const QString& detail = QString())
{
    MessageBoxPictures pictures(errorPicture, questionPicture); // outlives the box that uses it
    QMessageBox box(icon, title, text, buttons, owner);
    box.setStyle(&pictures);
    if (owner)
        box.setFont(owner->font());
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText); // it names a file, which may hold anything
    }
    box.setDefaultButton(defaultButton);
    box.exec();
    return box.standardButton(box.clickedButton());
}

} // namespace

QtDialogs::QtDialogs(QIcon errorPicture, QIcon questionPicture)
    : errorPicture_(std::move(errorPicture)), questionPicture_(std::move(questionPicture))
{
}

void QtDialogs::warning(QWidget* owner, const QString& title, const QString& text)
{
    ask(owner, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok, errorPicture_, questionPicture_);
}

bool QtDialogs::confirm(QWidget* owner, const QString& title, const QString& text)
{
    return ask(owner, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
               errorPicture_, questionPicture_)
           == QMessageBox::Yes;
}

void QtDialogs::error(QWidget* owner, const QString& message)
{
    ask(owner, QMessageBox::Critical, QApplication::applicationName(), errorDisplayText(message), QMessageBox::Ok,
        QMessageBox::Ok, errorPicture_, questionPicture_);
}

void Dialogs::errorWithDetail(QWidget* owner, const QString& message, const QString& detail)
{
    error(owner, detail.isEmpty() ? message : message + QStringLiteral("\n\n") + detail);
}

void QtDialogs::errorWithDetail(QWidget* owner, const QString& message, const QString& detail)
{
    ask(owner, QMessageBox::Critical, QApplication::applicationName(), errorDisplayText(message), QMessageBox::Ok,
        QMessageBox::Ok, errorPicture_, questionPicture_, detail);
}

std::optional<QString> QtDialogs::chooseFolder(QWidget* owner, const QString& title, const QString& initialFolder)
{
    return browseForFolder(owner, title, initialFolder);
}

QString errorDisplayText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}
