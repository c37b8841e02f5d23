#include "app/controls/ExtComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>

ExtComboBox::ExtComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // QComboBox picks the item matching the text on Enter and when the focus leaves, and
    // reports it as a choice; neither is an edit or a choice here, so the box hears neither.
    disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &ExtComboBox::userEdited);
    connect(this, &QComboBox::activated, this, &ExtComboBox::itemChosen);
}

// Like setting the text of a Windows combo box, this leaves the selected item as it was.
void ExtComboBox::setProgramText(const QString& text)
{
    setEditText(text);
}

void ExtComboBox::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    typing_ = !text.isEmpty() && text.front().isPrint()
              && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    QComboBox::keyPressEvent(event);
    typing_ = false;
}

void ExtComboBox::userEdited(const QString& text)
{
    QLineEdit* edit = lineEdit();
    const int item = !typing_ || edit->cursorPosition() != text.size() ? -1 : findItemStartingWith(text);
    if (item < 0) {
        selectedItem_ = -1;
        Q_EMIT textChangedByUser();
        return;
    }
    const QString completion = itemText(item).mid(text.size());
    const bool newItem = item != selectedItem_;
    selectedItem_ = item;
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(item);
    }
    edit->setText(text + completion);
    edit->setSelection(text.size() + completion.size(), -completion.size());
    if (newItem)
        Q_EMIT textChangedByUser();
}

void ExtComboBox::itemChosen(int index)
{
    selectedItem_ = index;
    Q_EMIT textChangedByUser();
}

int ExtComboBox::findItemStartingWith(const QString& prefix) const
{
    if (prefix.isEmpty())
        return -1;
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}
