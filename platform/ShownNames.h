#pragma once

#include <QByteArrayView>
#include <QString>

// The text the list shows for an entry's name (its bytes), wherever a name is shown: the
// listing, the rename and undo logs, and so their tooltips, copies and accessible text.
//
// - A plain name, valid UTF-8 with nothing in it that hides or moves text, shows exactly as
//   it decodes, a leading U+FEFF included.
// - Otherwise the name is escaped: each byte that is not part of valid UTF-8, and each C0
//   control and DEL, as \xNN (two capital hex digits: the byte itself); each C1 control,
//   bidirectional formatting character (U+061C, U+200E, U+200F, U+202A-U+202E,
//   U+2066-U+2069) and line or paragraph separator (U+2028, U+2029) as \uNNNN; a backslash
//   as \\; every other character as it is.
// - A plain name holding \\, \x or \u is escaped too, so that no plain name ever reads like
//   an escaped one: two different names never show the same text.
// - A name holding right-to-left or Arabic-number characters is put between U+2068 (first
//   strong isolate) and U+2069 (pop directional isolate), so that a line reads old name,
//   new name, status in that order whatever the names hold. Other names get no marks.
//
// Only what is shown changes: entries are always reached by their bytes.
QString shownName(QByteArrayView name);

// True for a name of printable ASCII that shows as exactly its bytes (the most common kind), so
// that its line can be kept as those bytes without making its text.
bool showsAsItsBytes(QByteArrayView name);
