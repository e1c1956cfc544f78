#pragma once

#include "BaseCharString.h"

namespace Relay {
namespace Common {

// Single-byte ASCII text; characters outside ASCII become '?' both ways.
class ANSIString : public BaseCharString {
public:
    ANSIString() = default;
    explicit ANSIString(const JString& text);
    explicit ANSIString(const char* bytes);
    explicit ANSIString(const wchar_t* text);

    JString toJString() const override;
};

} // namespace Common
} // namespace Relay
