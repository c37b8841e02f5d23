/*
 * Tracks an edit's text through textChanged, program-set text included, and judges new input
 * against it.
 */
#include "TypedLengthLimit.h"

#include <QLineEdit>

TypedLengthLimit::TypedLengthLimit(int maxLength, QLineEdit* edit)
    : QValidator(edit), maxLength_(maxLength), accepted_(edit->text())
{
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { accepted_ = text; });
}

QValidator::State TypedLengthLimit::validate(QString& input, int&) const
{
    // With limit 1 and text "abc", "ab" passes and "abd" fails.
    if (input.size() <= maxLength_ || input.size() < accepted_.size())
        return Acceptable;
    return Invalid;
}
