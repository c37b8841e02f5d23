#pragma once

#include "app/runs/RunInputs.h"
#include "app/texts/Texts.h"

#include <QString>
#include <optional>

class Folder;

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
std::optional<RenameRefusal> renameRefusal(const Folder& folder, const RunInputs& inputs);
