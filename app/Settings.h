#pragma once

#include "app/texts/InterfaceLanguage.h"

#include <QString>
#include <optional>

struct StoreFileFault;

// The settings the program remembers per user, shared by the main window's handlers for
// the whole process. Language is the main window's own field.
extern QString Dir;          // the working folder, a full path
extern QString Ext;          // the extension of the entries to rename, without the dot
extern QString Separator;    // as typed into Edit3 (a longer stored text loads unchanged)
extern bool SeparatorEnable; // the stored state of the separator switch

// Set for the renaming loop; clearing it from outside cancels the run.
extern bool RenameInProgress;

inline constexpr char StoreKeyPath[] = "\\SOFTWARE\\Corvale\\Varnex";

// Fills the settings from the per-user store, writing the defaults of missing values.
// Throws ERegistryException; writes made before the error stay. When the load replaced a
// store file that could not be used, `replaced` (if given) says so.
void LoadSettings(InterfaceLanguage& language, std::optional<StoreFileFault>* replaced = nullptr);

// What the user is told of the store file at fault; empty when the fault is none.
QString storeFaultText(InterfaceLanguage language, const StoreFileFault& fault);
// What the user is told of a store file a save replaced.
QString storeReplacedText(InterfaceLanguage language, const StoreFileFault& replaced);

// The part of a path after its last separator ('/', on Windows '\\'): empty for a path
// ending in one, such as the root.
QString LastPathComponent(const QString& path);
