#pragma once

#include <QtGlobal>

// Qt's own texts (the standard buttons of the message boxes, the folder browser) in the
// program's language, 0 English or 1 Russian, whatever the system's language: a window
// speaks one language. Qt's texts are English as written, so English needs no translation.
// Returns false when Russian was asked for and Qt's Russian translation is not installed.
bool speakQtTextsIn(qint32 language);
