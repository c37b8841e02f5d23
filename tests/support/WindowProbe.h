#pragma once

#include "app/Unit1.h"
#include "app/controls/ExtComboBox.h"
#include "app/controls/InfoListBox.h"
#include "app/controls/PanelButton.h"

#include <QByteArray>
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

// Finds the main window's controls by their designed names, as a user finds them by sight.
struct WindowProbe {
    TForm1& form;

    template <typename T> T* control(const char* name) const
    {
        T* found = form.findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control named %s", name);
        return found;
    }
    QLineEdit* edit(int number) const;
    ExtComboBox* extBox() const { return control<ExtComboBox>("ExtBox"); }
    QCheckBox* separatorCheck() const { return control<QCheckBox>("SeparatorCheck"); }
    InfoListBox* infoList() const { return control<InfoListBox>("InfoList"); }
    QToolButton* button(const char* name) const { return control<QToolButton>(name); }
    PanelButton* panel(const char* name) const { return control<PanelButton>(name); }
    QStringList lines() const { return infoList()->lines(); }
    // The designed control a focused widget belongs to: the line edit inside ExtBox counts
    // as ExtBox itself. Null stays null.
    QWidget* designedControl(QWidget* focused) const;

    // Types into ExtBox as a user does: focus, select all, then the keys.
    void typeExtension(const QString& text) const;
    void clickPanel(const char* name) const;
    // Shows the window and makes it the active one, as a user's click would; false when it
    // never became active.
    [[nodiscard]] bool showActive() const;
};

// The right-hand side of `"name"=...` in a store file's text, or a null array when the
// value is missing. Enough to check what the program stored.
QByteArray storedValue(const QByteArray& storeText, const char* name);
