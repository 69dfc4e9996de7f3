/*
 * Turns typed text into an int in one pass, with 0 as the answer for every rejected text, so a
 * caller cannot tell a typed "0" from bad input.
 */
#include "configurator/WholeNumber.h"

#include <cstdint>
#include <limits>

int WholeNumberOrZero(const std::string& text) {
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        at = 1;
    // A lone sign has no digits and is rejected here.
    if (at == text.size())
        return 0;
    // Checked after every digit against the int range, so it never overflows.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int>::min())
                                   : std::numeric_limits<int>::max();
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        if (value > limit)
            return 0;
    }
    // The negative limit is one larger, so "-2147483648" is still accepted.
    return static_cast<int>(negative ? -value : value);
}
