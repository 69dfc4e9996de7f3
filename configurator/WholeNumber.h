#pragma once
// The configurator's reading of a typed size: a whole decimal number or
// nothing. Stricter than the client's reader on purpose, so only texts that
// mean one number reach the window-size file; every text it accepts reads
// back as the same number by leading digits. Locale-free (GTK sets the C
// locale from the environment). Any thread.

#include <string>

// The value of text when it is an optional "+" or "-" followed by one or more
// ASCII decimal digits that fit in int, with nothing before or after; 0 for
// anything else (empty, letters, spaces, hexadecimal, non-ASCII digits,
// overflow).
int WholeNumberOrZero(const std::string& text);
