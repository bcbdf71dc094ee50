#pragma once
// How the lines of an image-mode answer run together in the result box.

#include <string_view>

#include "text/text.h"

namespace vt {

// What goes between `before` (a line, or the result box's text when a new capture's first line
// meets it) and the line `after`: one space where `before` ends in a Latin letter, a digit or
// Latin sentence punctuation (. , ; : ! ? and closing ) ] } " ') and `after` begins with a Latin
// letter or a digit; nothing otherwise, so that Chinese prose that wraps runs on as one text.
// Latin letters are those of ASCII and of the Latin Unicode blocks (é, ß, ñ and the like).
Text LineJoint(std::string_view before, std::string_view after);

}  // namespace vt
