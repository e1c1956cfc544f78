#pragma once
// Byte strings beside JString: UTF-8 and ASCII forms of a text.

#include "Base.h"
#include "JString.h"

#include <cstddef>

namespace Relay {
namespace Common {

class BaseCharString : public Base {
public:
    BaseCharString();
    BaseCharString(const BaseCharString& other);
    BaseCharString& operator=(const BaseCharString& other);
    ~BaseCharString() override;

    // Zero-terminated bytes.
    virtual const char* bytes() const { return mBuffer; }
    operator JString() const { return toJString(); }
    virtual JString toJString() const = 0;
    // Byte length of the encoded text.
    virtual std::size_t size() const { return mSize; }
    // Characters of the text.
    unsigned int length() const { return mLength; }
    const char* chars() const { return mBuffer; }

    using ToString::toString;
    // Appends the decoded text.
    JString& toString(JString& retStr, bool withTypes = false) const override;

protected:
    // Takes size bytes (a terminator is added).
    void setBytes(const char* bytes, std::size_t size, unsigned int length);
    // Adopts a buffer of size + 1 bytes from allocateArray<char>.
    void adopt(char* buffer, std::size_t size, unsigned int length);

private:
    void release();

    char* mBuffer;
    std::size_t mSize = 0;
    unsigned int mLength = 0;
};

} // namespace Common
} // namespace Relay
