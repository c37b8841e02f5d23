#pragma once

// Makes the program's own controls known to screen readers for what they are: the language
// panels as push buttons, the about box's link as a link, the result list as a list of
// lines. Safe to call more than once.
void installControlAccessibility();
