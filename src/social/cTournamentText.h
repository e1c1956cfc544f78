#pragma once
// Fills the "%d" and "%s" placeholders of a text once, in order: each value
// takes the first unused placeholder of its letter in the original text.
// Inserted values are never scanned again, and the text is no format.

#include "cString.h"

#include <utility>
#include <vector>

Engine::cWString fillText(const Engine::cWString& text, const std::vector<std::pair<char, Engine::cWString>>& values);

namespace Engine {
class iXML;
}

// The translated "body" of the element's child "message"; empty without one.
Engine::cWString shareBody(const Engine::iXML* element);
