#pragma once

#include <QComboBox>

// An editable drop-down list that completes typing from its items the way the classic
// Windows combo box does: when the text typed so far starts an item (ignoring case), the
// box shows that item with the typed part kept as typed and the rest selected. It reports
// user edits and item choices through textChangedByUser(); text set by the program with
// setProgramText() is not a change.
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

    bool deleting_ = false;
    int selectedItem_ = -1;
};
