#pragma once

class QAbstractButton;

// Makes the program's own controls known to screen readers for what they are: the language
// panels as push buttons, the about box's link as a link, the result list as a list of
// lines. Safe to call more than once.
//
// A reader's press of a panel, the link or a button marked below runs its click once the
// reader has had its answer: a handler that opens a modal box (a message, the folder
// browser, the about box) would otherwise keep the reader waiting for as long as the box
// stays open.
void installControlAccessibility();

// Call before the button is first shown to a reader (right after the window is built).
void pressLaterForScreenReaders(QAbstractButton* button);
