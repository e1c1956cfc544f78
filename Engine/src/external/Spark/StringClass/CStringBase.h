#pragma once
// The particle kit's narrow string: reference-counted and copy-on-write.
// The characters sit behind a small header (reference count, length,
// capacity) and are always terminated by 0. Every empty string shares one
// static buffer whose reference count is -1.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Engine {

struct CStringData {
    int32_t m_nRefs;       // -1 for the shared empty buffer
    int32_t m_nDataLength; // characters in use
    int32_t m_nMaxChars;   // characters the buffer can hold (terminator excluded)

    char* data() { return reinterpret_cast<char*>(this + 1); }
    const char* data() const { return reinterpret_cast<const char*>(this + 1); }
};

// Plain C-string helpers used by the string class.
class CStringFunctions {
public:
    // Length of a C string; 0 for null.
    static int32_t Length(const char* s);
    // strcmp order; null sorts as the empty string.
    static int Compare(const char* a, const char* b);
    // vsnprintf into a buffer of `size` bytes; answers the length the whole
    // text needs (negative on a format error).
    static int32_t FormatV(char* buffer, size_t size, const char* format, va_list args);
};

class CStringBase {
public:
    CStringBase();
    CStringBase(const char* text);
    // The first n characters of text (fewer when text is shorter).
    CStringBase(const char* text, int32_t n);
    CStringBase(const CStringBase& other);
    CStringBase(CStringBase&& other) noexcept;
    ~CStringBase();

    CStringBase& operator=(const CStringBase& other);
    CStringBase& operator=(CStringBase&& other) noexcept;
    CStringBase& operator=(const char* text);

    CStringBase& operator+=(const CStringBase& other);
    CStringBase& operator+=(const char* text);
    CStringBase& operator+=(char c);

    friend CStringBase operator+(const CStringBase& a, const CStringBase& b);
    friend CStringBase operator+(const CStringBase& a, const char* b);
    friend CStringBase operator+(const CStringBase& a, char c);

    int32_t GetLength() const { return GetData()->m_nDataLength; }
    bool IsEmpty() const { return GetLength() == 0; }
    // Releases the buffer; the string becomes the shared empty one.
    void Empty();

    const char* c_str() const { return m_pchData; }
    operator const char*() const { return m_pchData; }
    // The character at i; 0 outside the string.
    char GetAt(int32_t i) const;

    // A writable buffer of at least nMinChars characters holding the current
    // text; a shared buffer is copied first.
    char* GetBuffer(int32_t nMinChars);
    // Ends writing: sets the length (-1: the C-string length of the buffer)
    // and terminates the characters.
    void ReleaseBuffer(int32_t nNewLength = -1);

    // printf-style formatting into the string (replacing its text).
    void FormatStatic(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

    bool operator==(const CStringBase& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const CStringBase& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator<(const CStringBase& other) const;

    const CStringData* GetData() const { return reinterpret_cast<const CStringData*>(m_pchData) - 1; }
    int32_t GetCapacity() const { return GetData()->m_nMaxChars; }
    int32_t GetRefCount() const { return GetData()->m_nRefs; }

    // Capacity chosen for a concatenation of `length` characters: the
    // smallest 2^k - 1 (k >= 3) above it.
    static int32_t ConcatCapacity(int32_t length);

private:
    CStringData* Data() { return reinterpret_cast<CStringData*>(m_pchData) - 1; }
    bool IsShared() const { return GetData()->m_nRefs != 1; }
    void Release();
    // Replaces the buffer with a fresh one of the capacity (length 0).
    void AllocBuffer(int32_t capacity);
    void AssignCopy(const char* text, int32_t n);
    void Append(const char* text, int32_t n);
    static CStringBase Concat(const char* a, int32_t na, const char* b, int32_t nb);

    char* m_pchData;
};

} // namespace Engine
