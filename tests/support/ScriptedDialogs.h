#pragma once

#include "platform/dialogs/Dialogs.h"

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

// Answers the program's message boxes and folder browser without a modal loop, and
// records what was asked. Unanswered confirmations are answered Yes; unanswered folder
// choices are cancelled.
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        enum Kind { Warning, Confirmation, Error, FolderChoice } kind;
        QString title;
        QString text;   // the message, or the initial folder of a folder choice
        QString detail; // of an error: the paragraph under the message
    };

    void warning(QWidget* owner, const QString& title, const QString& text) override;
    bool confirm(QWidget* owner, const QString& title, const QString& text) override;
    void error(QWidget* owner, const QString& message) override;
    void errorWithDetail(QWidget* owner, const QString& message, const QString& detail) override;
    std::optional<QString> chooseFolder(QWidget* owner, const QString& title, const QString& initialFolder) override;

    void answerNextConfirmation(bool yes) { confirmations_.push_back(yes); }
    void answerNextFolderChoice(std::optional<QString> folder) { folders_.push_back(std::move(folder)); }
    // Runs while a confirmation is being asked, before it is answered.
    std::function<void()> whileConfirming;

    QList<Shown> shown;
    void clear() { shown.clear(); }
    int count(Shown::Kind kind) const;
    // The last thing shown; when nothing was, the test fails there.
    Shown last() const;

private:
    std::deque<bool> confirmations_;
    std::deque<std::optional<QString>> folders_;
};
