#pragma once

#include <QValidator>

class QLineEdit;

// Limits what the user can type to `maxLength` characters without cutting a longer text
// that the program itself put into the edit: such a text shows whole and may only shrink.
// (QLineEdit::setMaxLength would truncate text set by the program.)
class TypedLengthLimit : public QValidator {
    Q_OBJECT
public:
    TypedLengthLimit(int maxLength, QLineEdit* edit);
    State validate(QString& input, int& position) const override;

private:
    int maxLength_;
    QString accepted_;
};
