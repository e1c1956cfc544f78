#pragma once

#include "BaseCharString.h"

namespace Relay {
namespace Common {

class UTF8String : public BaseCharString {
public:
    UTF8String() = default;
    explicit UTF8String(const JString& text);
    // Zero-terminated UTF-8 bytes.
    explicit UTF8String(const char* bytes);
    UTF8String(const char* bytes, std::size_t size);

    // Invalid bytes decode to U+FFFD.
    JString toJString() const override;
};

} // namespace Common
} // namespace Relay
