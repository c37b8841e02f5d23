#pragma once

#include "app/texts/InterfaceLanguage.h"

// Qt's own texts (the standard buttons of the message boxes, the folder browser) in the
// program's language, whatever the system's language: a window speaks one language.
// Returns false when Qt's translation into that language is not installed.
bool speakQtTextsIn(InterfaceLanguage language);
