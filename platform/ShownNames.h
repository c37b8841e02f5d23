#pragma once

#include <QByteArrayView>
#include <QString>

// The text the list shows for an entry's name (its bytes), wherever a name is shown: the
// listing, the rename and undo logs, and so their tooltips, copies and accessible text.
//
// - A plain name, valid UTF-8 with nothing in it that hides, moves or disguises text, shows
//   exactly as it decodes.
// - Otherwise the name is escaped: each byte that is not part of valid UTF-8, and each C0
//   control and DEL, as \xNN (two capital hex digits: the byte itself); each character that
//   hidesOrMovesText(), and each space but the ASCII one (U+00A0 and the rest of category Zs),
//   as \uNNNN (\UNNNNNNNN beyond U+FFFF); a backslash as \\; every other character as it is.
// - Whatever would let the name pass for another is escaped the same way: in a name that is
//   not in NFC, each character that NFC could change (so NFC and NFD forms of one name show
//   apart); a space at either end (it cannot be seen); every dot of a run of three or more,
//   or of a run that ends the name (so that the first "..." of a log line always ends the
//   first name).
// - A plain name holding \\, \x, \u or \U is escaped too, so that no plain name ever reads
//   like an escaped one: two different names never show the same text.
// - A name holding right-to-left or Arabic-number characters is put between U+2068 (first
//   strong isolate) and U+2069 (pop directional isolate), so that a line reads old name,
//   new name, status in that order whatever the names hold. Other names get no marks.
//
// Only what is shown changes: entries are always reached by their bytes.
QString shownName(QByteArrayView name);

// True for a name of printable ASCII that shows as exactly its bytes (the most common kind), so
// that its line can be kept as those bytes without making its text.
bool showsAsItsBytes(QByteArrayView name);

// Characters that break a line, cannot be seen or reorder what follows: controls, line and
// paragraph separators, formatting characters (category Cf: direction marks and overrides,
// zero-width characters, U+FEFF, tag characters, the soft hyphen) and every other character
// Unicode says a reader ignores (variation selectors, fillers).
bool hidesOrMovesText(char32_t c);
