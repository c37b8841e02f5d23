#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

// Limits what the user can type into an edit to `maxLength` characters without cutting a
// longer text that the program itself put there: such a text shows whole and may only
// shrink. (QLineEdit::setMaxLength would truncate text set by the program, and a validator
// would also judge that text.) An edit that would grow past the limit is taken back.
class TypedLengthLimit : public QObject {
    Q_OBJECT
public:
    TypedLengthLimit(int maxLength, QLineEdit* edit);

private:
    void userEdited(const QString& text);

    QLineEdit* edit_;
    int maxLength_;
    QString accepted_;
    int acceptedCursor_ = 0;
};
