/*
 * Builds, shares, joins and formats strings whose only member is a pointer to the characters, with
 * the bookkeeping stored just in front of them. Copies take a reference, while AssignCopy, Append
 * and GetBuffer write in place only when the count is exactly 1 and the capacity suffices.
 * Otherwise they fill a local string, swap pointers with it and let its destructor drop the old
 * buffer. Because that drop comes last, the source text may point into the string being changed.
 */
#include "external/Spark/StringClass/CStringBase.h"

#include "EngineAssert.h"
#include "external/Spark/Base/SparkCounters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace Engine {

namespace {

// The shared empty buffer: header plus the terminator.
struct EmptyBuffer {
    CStringData header;
    char terminator;
};
// Constant-initialised, so strings built by other static initialisers can already point at it. The
// count of -1 keeps it out of both counting and freeing.
EmptyBuffer g_EmptyBuffer = {{-1, 0, 0}, 0};

char* EmptyChars()
{
    return g_EmptyBuffer.header.data();
}

constexpr int32_t kMaxChars = std::numeric_limits<int32_t>::max() - 64;

} // namespace

int32_t CStringFunctions::Length(const char* s)
{
    if (!s)
        return 0;
    size_t n = std::strlen(s);
    // Lengths are 32-bit, so longer text is measured, and then copied, as its first kMaxChars
    // characters.
    return n > size_t(kMaxChars) ? kMaxChars : int32_t(n);
}

int CStringFunctions::Compare(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "");
}

int32_t CStringFunctions::FormatV(char* buffer, size_t size, const char* format, va_list args)
{
    return std::vsnprintf(buffer, size, format ? format : "", args);
}

CStringBase::CStringBase() : m_pchData(EmptyChars()) {}

// The pointer starts at the empty buffer because AssignCopy reads the header in front of it before
// choosing what to do.
CStringBase::CStringBase(const char* text) : m_pchData(EmptyChars())
{
    AssignCopy(text, CStringFunctions::Length(text));
}

CStringBase::CStringBase(const char* text, int32_t n) : m_pchData(EmptyChars())
{
    if (!text || n <= 0)
        return;
    // The search stops at n characters, so text holding at least n needs no terminator. "abc" with
    // n = 5 gives 3, while "abcdef" with n = 3 stays at 3.
    const void* end = std::memchr(text, 0, size_t(n));
    if (end)
        n = int32_t(static_cast<const char*>(end) - text);
    AssignCopy(text, n);
}

CStringBase::CStringBase(const CStringBase& other) : m_pchData(other.m_pchData)
{
    if (GetData()->m_nRefs >= 0)
        CounterIncrement(Data()->m_nRefs);
}

CStringBase::CStringBase(CStringBase&& other) noexcept : m_pchData(other.m_pchData)
{
    // The reference moves over without a change of count. If other kept the pointer, both objects
    // would release the same reference.
    other.m_pchData = EmptyChars();
}

CStringBase::~CStringBase()
{
    Release();
}

// Gives up one reference and frees the buffer when the count runs out. The pointer then returns to
// the empty buffer, so the object stays usable and a second call does nothing.
void CStringBase::Release()
{
    CStringData* d = Data();
    if (d->m_nRefs >= 0 && CounterDecrement(d->m_nRefs) <= 0)
        std::free(d);
    m_pchData = EmptyChars();
}

void CStringBase::Empty()
{
    Release();
}

CStringBase& CStringBase::operator=(const CStringBase& other)
{
    // Equal pointers mean the buffer is already shared, as in self-assignment or two empty
    // strings, so the count must stay as it is.
    if (m_pchData != other.m_pchData) {
        char* chars = other.m_pchData;
        CStringData* d = reinterpret_cast<CStringData*>(chars) - 1;
        if (d->m_nRefs >= 0)
            CounterIncrement(d->m_nRefs);
        Release();
        m_pchData = chars;
    }
    return *this;
}

CStringBase& CStringBase::operator=(CStringBase&& other) noexcept
{
    if (this != &other) {
        Release();
        m_pchData = other.m_pchData;
        other.m_pchData = EmptyChars();
    }
    return *this;
}

CStringBase& CStringBase::operator=(const char* text)
{
    AssignCopy(text, CStringFunctions::Length(text));
    return *this;
}

// The new buffer is obtained before the old one is released, so a throw leaves the string
// unchanged. The old text is not carried over, and callers set the length themselves after filling
// the buffer.
void CStringBase::AllocBuffer(int32_t capacity)
{
    if (capacity <= 0) {
        Release();
        return;
    }
    if (capacity > kMaxChars)
        throw std::bad_alloc();
    void* memory = std::malloc(sizeof(CStringData) + size_t(capacity) + 1);
    if (!memory)
        throw std::bad_alloc();
    CStringData* d = static_cast<CStringData*>(memory);
    d->m_nRefs = 1;
    d->m_nDataLength = 0;
    d->m_nMaxChars = capacity;
    d->data()[0] = 0;
    Release();
    m_pchData = d->data();
}

void CStringBase::AssignCopy(const char* text, int32_t n)
{
    if (!text || n <= 0) {
        Release();
        return;
    }
    CStringData* d = Data();
    if (d->m_nRefs == 1 && d->m_nMaxChars >= n) {
        // Own buffer, large enough: reuse it (the text may lie inside it).
        std::memmove(m_pchData, text, size_t(n));
    } else {
        // Build the copy before releasing: text may belong to the old buffer.
        CStringBase fresh;
        fresh.AllocBuffer(n);
        std::memcpy(fresh.m_pchData, text, size_t(n));
        // The old buffer passes to fresh, which releases it at the end of this block.
        std::swap(m_pchData, fresh.m_pchData);
    }
    // Both branches arrive here with n above 0 and a buffer held by this string alone, so these
    // writes never reach the shared empty one.
    Data()->m_nDataLength = n;
    m_pchData[n] = 0;
}

// Doubling keeps repeated appends from reallocating each time. A length of 6 gives 7, 7 gives 15
// and 20 gives 31; from 2^30 - 1 upwards the result is capped at kMaxChars. The 64-bit variable
// keeps the doubling from overflowing.
int32_t CStringBase::ConcatCapacity(int32_t length)
{
    int64_t capacity = 7; // 2^3 - 1
    while (capacity <= length)
        capacity = capacity * 2 + 1;
    return capacity > kMaxChars ? kMaxChars : int32_t(capacity);
}

CStringBase CStringBase::Concat(const char* a, int32_t na, const char* b, int32_t nb)
{
    CStringBase result;
    // Added in 64 bits, since two valid lengths can exceed the int32_t range together.
    int64_t total = int64_t(na) + nb;
    if (total > kMaxChars)
        throw std::bad_alloc();
    if (total == 0)
        return result;
    result.AllocBuffer(ConcatCapacity(int32_t(total)));
    if (na > 0)
        std::memcpy(result.m_pchData, a, size_t(na));
    if (nb > 0)
        std::memcpy(result.m_pchData + na, b, size_t(nb));
    result.Data()->m_nDataLength = int32_t(total);
    result.m_pchData[total] = 0;
    return result;
}

// Adds in place when it can, otherwise through Concat, which leaves spare room. "abc" made by
// AssignCopy has capacity 3, so adding "d" moves it to a buffer of 7, and the next three
// characters then fit without another allocation.
void CStringBase::Append(const char* text, int32_t n)
{
    if (!text || n <= 0)
        return;
    CStringData* d = Data();
    int64_t total = int64_t(d->m_nDataLength) + n;
    if (total > kMaxChars)
        throw std::bad_alloc();
    if (d->m_nRefs == 1 && d->m_nMaxChars >= total) {
        std::memmove(m_pchData + d->m_nDataLength, text, size_t(n));
        d->m_nDataLength = int32_t(total);
        m_pchData[total] = 0;
        return;
    }
    CStringBase joined = Concat(m_pchData, d->m_nDataLength, text, n);
    std::swap(m_pchData, joined.m_pchData);
}

CStringBase& CStringBase::operator+=(const CStringBase& other)
{
    if (&other == this) {
        // The copy raises the count above 1, which sends Append through Concat, so the source
        // characters stay put while they are read.
        CStringBase copy(other);
        Append(copy.m_pchData, copy.GetLength());
    } else {
        Append(other.m_pchData, other.GetLength());
    }
    return *this;
}

CStringBase& CStringBase::operator+=(const char* text)
{
    Append(text, CStringFunctions::Length(text));
    return *this;
}

CStringBase& CStringBase::operator+=(char c)
{
    Append(&c, 1);
    return *this;
}

CStringBase operator+(const CStringBase& a, const CStringBase& b)
{
    return CStringBase::Concat(a.m_pchData, a.GetLength(), b.m_pchData, b.GetLength());
}

CStringBase operator+(const CStringBase& a, const char* b)
{
    return CStringBase::Concat(a.m_pchData, a.GetLength(), b, CStringFunctions::Length(b));
}

CStringBase operator+(const CStringBase& a, char c)
{
    return CStringBase::Concat(a.m_pchData, a.GetLength(), &c, 1);
}

char CStringBase::GetAt(int32_t i) const
{
    return (i >= 0 && i < GetLength()) ? m_pchData[i] : 0;
}

char* CStringBase::GetBuffer(int32_t nMinChars)
{
    CStringData* d = Data();
    if (nMinChars < 0)
        nMinChars = 0;
    if (d->m_nRefs == 1 && d->m_nMaxChars >= nMinChars)
        return m_pchData;
    // No characters may be written through this pointer; a caller that wants to write must ask for
    // at least 1.
    if (d->m_nRefs < 0 && nMinChars == 0)
        return m_pchData; // the shared empty buffer: only its terminator
    int32_t length = d->m_nDataLength;
    CStringBase fresh;
    // A request below the current length is raised to it, so unsharing never cuts the text.
    fresh.AllocBuffer(nMinChars > length ? nMinChars : length);
    if (length > 0)
        std::memcpy(fresh.m_pchData, m_pchData, size_t(length));
    fresh.Data()->m_nDataLength = length;
    fresh.m_pchData[length] = 0;
    std::swap(m_pchData, fresh.m_pchData);
    return m_pchData;
}

// Changes the header and terminator in place without looking for other holders, so it belongs
// after a GetBuffer call, before the string is copied.
void CStringBase::ReleaseBuffer(int32_t nNewLength)
{
    CStringData* d = Data();
    if (d->m_nRefs < 0)
        return; // the shared empty buffer is never written
    if (nNewLength < 0) {
        // The extra byte covers the terminator's slot. If no 0 turns up, the whole capacity counts
        // as text.
        const void* end = std::memchr(m_pchData, 0, size_t(d->m_nMaxChars) + 1);
        nNewLength = end ? int32_t(static_cast<const char*>(end) - m_pchData) : d->m_nMaxChars;
    }
    ENGINE_SOFT_ASSERT(nNewLength <= d->m_nMaxChars, "nNewChars <= GetData()->m_nMaxChars");
    if (nNewLength > d->m_nMaxChars)
        nNewLength = d->m_nMaxChars;
    d->m_nDataLength = nNewLength;
    m_pchData[nNewLength] = 0;
}

void CStringBase::FormatStatic(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CStringBase::FormatV(const char* format, va_list args)
{
    va_list probe;
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for a
    // second pass.
    va_copy(probe, args);
    char small[256];
    int32_t needed = CStringFunctions::FormatV(small, sizeof(small), format, probe);
    va_end(probe);
    if (needed <= 0) {
        Release();
        return;
    }
    // A result of 255 characters still fits with its terminator; 256 would have been cut, so it is
    // formatted again below.
    if (needed < int32_t(sizeof(small))) {
        AssignCopy(small, needed);
        return;
    }
    // Formatting into a separate buffer keeps arguments that point at this string's own text valid
    // until the swap.
    CStringBase fresh;
    fresh.AllocBuffer(needed);
    CStringFunctions::FormatV(fresh.m_pchData, size_t(needed) + 1, format, args);
    fresh.Data()->m_nDataLength = needed;
    std::swap(m_pchData, fresh.m_pchData);
}

bool CStringBase::operator==(const CStringBase& other) const
{
    // Lengths are compared first, so memcmp stays inside both buffers, and characters after an
    // embedded 0 count. The comparisons through Compare stop at the first 0.
    return GetLength() == other.GetLength()
        && std::memcmp(m_pchData, other.m_pchData, size_t(GetLength())) == 0;
}

bool CStringBase::operator==(const char* text) const
{
    return CStringFunctions::Compare(m_pchData, text) == 0;
}

bool CStringBase::operator<(const CStringBase& other) const
{
    return CStringFunctions::Compare(m_pchData, other.m_pchData) < 0;
}

} // namespace Engine
