/*
 * Sets the director's starting state by position, so the values must follow the field order.
 */
#include "match/view/director.h"

namespace kova {

DIRECTORSTATE directorstate = {{},     {},     0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               {6, 0, 2, 3, 4, 1, 5, 17}, 0, 0, 0, 0, {0, 0, 250}, 0, 0, nullptr, {}, {}, 0, 0, 0};

} // namespace kova
