#pragma once
// A dynamically typed value: type code, custom type code, array shape and data.
// An Object owns its data; copies are deep.

#include "Base.h"
#include "JString.h"
#include "TypeCode.h"

namespace Relay {
namespace Common {

class Object : public Base {
public:
    // Deepest array an Object takes.
    static constexpr unsigned int MAX_DIMENSIONS = 32;

    Object();
    // A scalar from the address of a value.
    Object(const void* data, unsigned char type, unsigned char customType, bool copyData);
    // A one-dimensional array of count elements.
    Object(const void* data, unsigned char type, unsigned char customType, int count, bool copyData);
    // A one-dimensional byte array.
    Object(const unsigned char* data, int count, bool copyData = true);
    // An array of dimensions levels; sizes holds one size per level.
    Object(const void* data, unsigned char type, unsigned char customType, unsigned int dimensions,
           const int* sizes, bool copyData);
    Object(const Object& other);
    Object(Object&& other) noexcept;
    ~Object() override;

    // Every assignment goes through assign, so typed wrappers keep their type.
    virtual Object& operator=(const Object& other);
    // Deep copy; assigning an Object to itself changes nothing.
    virtual Object& assign(const Object& other);

    // The general form behind every constructor. A request that is not valid
    // leaves a null Object: only '*' stands without sizes; otherwise the data
    // must be given unless the first size is 0, a scalar needs data, and sizes
    // are not negative. Without copyData the Object takes over data, which must
    // come from allocateArray (an array of n dimensions: pointer arrays down to
    // element arrays), except for the inline numbers, which are copied.
    void set(const void* data, unsigned char type, unsigned char customType, unsigned int dimensions,
             const int* sizes, bool copyData);
    void replace(const void* data, unsigned char type, unsigned char customType, unsigned int dimensions,
                 const int* sizes, bool copyData);

    unsigned char getType() const { return mType; }
    // 0 unless the type is 'c'.
    unsigned char getCustomType() const { return mType == TypeCode::CUSTOM ? mCustomType : 0; }
    unsigned int getDimensions() const { return mDimensions; }
    // One size per dimension (a scalar records size 1).
    const int* getSizes() const { return mDimensions >= 2 ? mSizes : &mSize; }
    // The owned block, the address of an inline scalar, or null.
    const void* getData() const;
    void* getData();
    // For an array the address of the owned data pointer, otherwise as getData.
    const void* getDataAddress() const;
    void* getDataAddress();

    // Deep comparison; two null Objects are unequal.
    bool operator==(const Object& other) const;
    bool operator!=(const Object& other) const { return !(*this == other); }

    using ToString::toString;
    JString& toString(JString& retStr, bool withTypes = false) const override;
    // The type prefix, such as "(int)".
    JString typeText() const;
    // The printed form without this value's own prefix (nested values follow withTypes).
    JString& printValue(JString& retStr, bool withTypes) const;

    // Whether the data is held inside the Object.
    bool isInline() const;

protected:
    void release();

private:
    void setNull();
    void swapWith(Object& other) noexcept;

    unsigned char mType;
    unsigned char mCustomType;
    unsigned int mDimensions;
    int mSize;
    int* mSizes;
    union {
        unsigned char b;
        bool o;
        short k;
        int i;
        long long l;
        float f;
        double d;
        void* p;
    } mData;
};

} // namespace Common
} // namespace Relay
