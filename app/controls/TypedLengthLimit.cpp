/*
 * Undoes a user's edit that leaves the text too long, using the last accepted text and cursor,
 * which the signal handlers keep up to date.
 */
#include "app/controls/TypedLengthLimit.h"

#include <QLineEdit>

TypedLengthLimit::TypedLengthLimit(int maxLength, QLineEdit* edit)
    : QObject(edit), edit_(edit), maxLength_(maxLength), accepted_(edit->text())
{
    // textEdited comes before textChanged, so accepted_ still holds the text before the edit.
    connect(edit, &QLineEdit::textEdited, this, &TypedLengthLimit::userEdited);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        accepted_ = text;
        acceptedCursor_ = edit_->cursorPosition();
    });
    connect(edit, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        if (edit_->text() == accepted_)
            acceptedCursor_ = now;
    });
}

void TypedLengthLimit::userEdited(const QString& text)
{
    // With a limit of 5 and a program's text of 8, deleting down to 7 passes, but replacing one
    // character, still 8, is undone.
    if (text.size() <= maxLength_ || text.size() < accepted_.size())
        return;
    // Copies are needed: setText() emits textChanged, whose handler overwrites both members.
    const QString previous = accepted_;
    const int cursor = acceptedCursor_;
    edit_->setText(previous);
    edit_->setCursorPosition(std::min(cursor, static_cast<int>(previous.size())));
}
