#pragma once

#include "app/texts/Texts.h"

#include <QString>
#include <optional>

class Folder;

// What a rename takes from the window once the folder has passed its check.
struct RenameInputs {
    QString commonName;
    QString separator; // as typed
    bool separatorOn = false;
    QString extension;       // ASCII capitals already lowered
    qsizetype listLines = 0; // lines in the list, whatever they show
};

// Why a rename will not start: the warning, and the control the focus moves to.
struct RenameRefusal {
    enum class Control { None, ExtBox, Edit3, Edit2, Edit1 };
    Text warning;
    Control control = Control::None;
    QString extension;   // named by the warning of an empty list; null for the others
    QString character{}; // named by the warning of a name holding one it may not
    // A refused folder (missing, or a system folder) stops the rename before it takes its
    // inputs: the settings keep their separator and extension. Every other refusal comes after.
    bool inputsTaken() const { return control != Control::None && control != Control::Edit1; }
    QString message(InterfaceLanguage language) const;
};

// The rename's checks in their order: the folder (open, not the root, no system folder), the extension,
// the separator while the switch is on, the common name, and a list with at least a line.
std::optional<RenameRefusal> renameRefusal(const Folder& folder, const RenameInputs& inputs);
