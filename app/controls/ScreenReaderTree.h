#pragma once

#include <QAccessible>

class QObject;
class QWidget;

// What a screen reader walks through: a window or panel is told with the role given here and
// with only those children that carry something. Left out are widgets hidden from readers
// below and labels that show nothing (no text but blanks, no picture, no name).
void setReaderRole(QWidget* widget, QAccessible::Role role);
// Keeps a widget that only serves the picture (a masking strip) out of the reader's tree.
void hideFromReaders(QWidget* widget);

// For the accessibility factory: the interface of a widget given a role above, or null.
QAccessibleInterface* screenReaderTreeInterface(QObject* object);
