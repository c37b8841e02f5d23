#pragma once

#include "platform/dialogs/Dialogs.h"

#include <QStringList>

// Answers every confirmation Yes and cancels every folder choice; warnings and errors are
// kept, since a run that shows one has gone wrong.
class AnsweringDialogs final : public Dialogs {
public:
    void warning(QWidget*, const QString& title, const QString& text) override
    {
        shown << title + QStringLiteral(": ") + text;
    }
    bool confirm(QWidget*, const QString&, const QString&) override { return true; }
    void error(QWidget*, const QString& message) override { shown << message; }
    std::optional<QString> chooseFolder(QWidget*, const QString&, const QString&) override { return std::nullopt; }

    QStringList shown;
};
