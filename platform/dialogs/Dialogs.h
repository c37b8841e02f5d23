#pragma once

#include <QIcon>
#include <QString>
#include <optional>

class QWidget;

// Every message box and the folder browser go through here, so that tests can answer them
// without entering a modal loop.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Error icon, one OK button.
    virtual void warning(QWidget* owner, const QString& title, const QString& text) = 0;
    // Question icon, Yes and No, Yes the default. True for Yes.
    virtual bool confirm(QWidget* owner, const QString& title, const QString& text) = 0;
    // The event loop's display of a platform error: titled with the application title.
    virtual void error(QWidget* owner, const QString& message) = 0;
    // The same display with a second paragraph under the message saying more (which file is
    // at fault), so that the message itself stays exactly as the program words it.
    virtual void errorWithDetail(QWidget* owner, const QString& message, const QString& detail);
    // The chosen folder, or nothing when the user cancelled.
    virtual std::optional<QString> chooseFolder(QWidget* owner, const QString& title, const QString& initialFolder) = 0;
};

// Real boxes, in the owner's font, their pictures drawn at the screen's pixel ratio from the
// icon theme or, where it has none, from the given pictures (not the style's small bitmaps).
class QtDialogs final : public Dialogs {
public:
    QtDialogs() = default;
    QtDialogs(QIcon errorPicture, QIcon questionPicture);

    void warning(QWidget* owner, const QString& title, const QString& text) override;
    bool confirm(QWidget* owner, const QString& title, const QString& text) override;
    void error(QWidget* owner, const QString& message) override;
    void errorWithDetail(QWidget* owner, const QString& message, const QString& detail) override;
    std::optional<QString> chooseFolder(QWidget* owner, const QString& title, const QString& initialFolder) override;

private:
    QIcon errorPicture_;
    QIcon questionPicture_;
};

// The error display appends a full stop only when the message's last character sorts
// above '.', so messages that end in a quote or a stop are shown as they are.
QString errorDisplayText(const QString& message);
