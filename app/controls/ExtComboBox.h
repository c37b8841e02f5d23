#pragma once

#include <QComboBox>

// An editable drop-down list that completes typing from its items the way the classic
// Windows combo box does: when the text typed so far starts an item (ignoring case), the
// box shows that item with the typed part kept as typed and the rest selected. Only typed
// characters complete; paste, cut, undo, redo and deletions are plain edits. It reports user
// edits and item choices through textChangedByUser(); text set by the program with
// setProgramText() is not a change, and neither are Enter or leaving the box.
class ExtComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ExtComboBox(QWidget* parent = nullptr);

    void setProgramText(const QString& text);

Q_SIGNALS:
    void textChangedByUser();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void userEdited(const QString& text);
    void itemChosen(int index);
    int findItemStartingWith(const QString& prefix) const;

    bool typing_ = false; // inside a key press that inserts its text
    int selectedItem_ = -1;
};
