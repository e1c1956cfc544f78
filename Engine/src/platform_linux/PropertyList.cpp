/*
 * Reads XML and binary property lists with libplist into value trees of the program's own, and
 * gives lenient access to them. A file is loaded whole, checked for zero characters, parsed,
 * copied node by node, and the library's tree is then freed. Failures turn into a none value
 * instead of an error, so lookups can be chained without checks. Lists from the bundle are cached
 * by name until a reload clears them, which also ends the life of references handed out earlier.
 */
#include "Platform.h"

#include <plist/plist.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

using Platform::cPlistValue;

// One shared value, so that lookups returning a reference have something to refer to when nothing
// is found.
const cPlistValue& noneValue()
{
    static const cPlistValue none;
    return none;
}

// Frees a whole tree, so it may hold only the root; child nodes belong to their parent.
struct sPlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, sPlistFree>;

struct sMallocFree {
    void operator()(void* p) const { std::free(p); }
};

// Nesting deeper than this is not a property list the program writes.
const int kMaxDepth = 64;

// Copies a node and everything below it, so the result does not depend on the libplist tree. The
// root is depth 0; nodes down to depth 64 are converted and anything deeper becomes none, which
// bounds the recursion.
cPlistValue convert(plist_t node, int depth)
{
    if (!node || depth > kMaxDepth)
        return cPlistValue();
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return cPlistValue::makeBool(v != 0);
    }
    case PLIST_UINT:
    case PLIST_UID: {
        uint64_t v = 0;
        if (plist_get_node_type(node) == PLIST_UID)
            plist_get_uid_val(node, &v);
        else
            plist_get_uint_val(node, &v);
        // The bits are kept, so 0xFFFFFFFFFFFFFFFF comes out as -1 and values above the signed
        // maximum turn negative.
        return cPlistValue::makeInt(static_cast<int64_t>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return cPlistValue::makeReal(v);
    }
    case PLIST_STRING: {
        // Not plist_get_string_val, which asserts that the text holds no
        // zero byte (refused above): the text ends at one.
        uint64_t length = 0;
        // This pointer belongs to the node and must not be freed, unlike the key and data buffers
        // below.
        const char* text = plist_get_string_ptr(node, &length);
        return cPlistValue::makeString(text ? Engine::cString(text, strnlen(text, length)) : Engine::cString());
    }
    case PLIST_KEY: {
        char* raw = nullptr;
        plist_get_key_val(node, &raw);
        std::unique_ptr<char, sMallocFree> text(raw);
        return cPlistValue::makeString(text ? Engine::cString(text.get()) : Engine::cString());
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        std::unique_ptr<char, sMallocFree> bytes(raw);
        std::vector<uint8_t> data;
        if (bytes && length)
            data.assign(reinterpret_cast<const uint8_t*>(raw), reinterpret_cast<const uint8_t*>(raw) + length);
        return cPlistValue::makeData(std::move(data));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The fraction is joined on: 10 s and 500000 microseconds give 10.5.
        return cPlistValue::makeDate(sec + usec / 1e6);
    }
    case PLIST_ARRAY: {
        std::vector<cPlistValue> items;
        const uint32_t count = plist_array_get_size(node);
        items.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            items.push_back(convert(plist_array_get_item(node, i), depth + 1));
        return cPlistValue::makeArray(std::move(items));
    }
    case PLIST_DICT: {
        std::map<Engine::cString, cPlistValue> entries;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        // The iterator and each key are malloc memory owned here; the value nodes are borrowed
        // from the dictionary.
        std::unique_ptr<void, sMallocFree> iterHolder(iter);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            std::unique_ptr<char, sMallocFree> keyHolder(key);
            // A null key or value marks the end. keyHolder releases the key on this way out too.
            if (!key || !value)
                break;
            entries[Engine::cString(key)] = convert(value, depth + 1);
        }
        return cPlistValue::makeDict(std::move(entries));
    }
    default:
        return cPlistValue();
    }
}

// Big-endian unsigned number of width bytes (1 to 8).
uint64_t readBigEndian(const uint8_t* p, unsigned width)
{
    // Bytes 01 02 give 0x0102 = 258.
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        value = value << 8 | p[i];
    return value;
}

// libplist aborts (an assertion) on a key or text holding a zero character.
// XML may hold none at all; in the binary form only the text objects (ASCII
// and UTF-16) can, and they are looked at through the offset table. What
// this cannot follow is left to libplist, which refuses it.
bool holdsZeroCharacter(const std::string& bytes, bool binary)
{
    if (!binary)
        return bytes.find('\0') != std::string::npos;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    // The smallest binary file has an 8-byte header and a 32-byte trailer. The test also keeps the
    // trailer pointer inside the data.
    if (size < 8 + 32)
        return false;
    const uint8_t* trailer = p + size - 32;
    // Trailer layout: byte 6 is the width of an offset table entry, bytes 8 to 15 the object
    // count, bytes 24 to 31 where the table starts.
    const unsigned offsetSize = trailer[6];
    const uint64_t count = readBigEndian(trailer + 8, 8);
    const uint64_t table = readBigEndian(trailer + 24, 8);
    // Dividing avoids the overflow that count * offsetSize could have. With size 100, table 60 and
    // 2-byte entries, up to 20 objects pass. table >= size is tested first so the subtraction
    // cannot wrap.
    if (offsetSize < 1 || offsetSize > 8 || table >= size || count > (size - table) / offsetSize)
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t offset = readBigEndian(p + table + i * offsetSize, offsetSize);
        if (offset >= size)
            continue;
        // The high four bits are the object type, 5 for ASCII and 6 for UTF-16; the low four are
        // the length. 0x53 is an ASCII text of 3 characters.
        const unsigned kind = p[offset] >> 4;
        if (kind != 0x5 && kind != 0x6)
            continue;
        uint64_t length = p[offset] & 0xF;
        uint64_t start = offset + 1;
        // Length 15 means that an integer object with the real length follows. For 5F 10 14 the
        // width is 1 byte, the length 0x14 = 20, and the text starts at offset + 3.
        if (length == 0xF) {
            if (start >= size || (p[start] >> 4) != 0x1)
                continue;
            const unsigned width = 1u << (p[start] & 0xF);
            // start is below size here, so size - start - 1 cannot wrap.
            if (width > 8 || width > size - start - 1)
                continue;
            length = readBigEndian(p + start + 1, width);
            start += 1 + width;
        }
        // The length counts characters, and a UTF-16 one takes two bytes. The check divides the
        // space left instead of multiplying the length, which could overflow.
        const uint64_t unit = kind == 0x6 ? 2 : 1;
        if (length > (size - start) / unit)
            continue;
        for (uint64_t k = 0; k < length; ++k) {
            const uint8_t* c = p + start + k * unit;
            // In UTF-16 both bytes must be zero: "A" is 00 41 and is no zero character.
            if (c[0] == 0 && (unit == 1 || c[1] == 0))
                return true;
        }
    }
    return false;
}

// A std::map keeps its elements in place when others are added, so references from
// getBundlePropertyList survive further loads.
std::map<Engine::cString, cPlistValue>& bundleLists()
{
    static std::map<Engine::cString, cPlistValue> lists;
    return lists;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

namespace Platform {

// Text always gives an answer of its own, false when it is empty or not understood. The fallback
// is for none, dates, data, arrays and dictionaries.
bool cPlistValue::asBool(bool fallback) const
{
    switch (m_type) {
    case Bool:
        return m_bool;
    case Integer:
        return m_int != 0;
    case Real:
        return m_real != 0;
    case String: {
        // As the platform reads a text as a flag: "YES", "true", or a non-zero number.
        size_t i = 0;
        while (i < m_string.size() && isSpace(m_string[i]))
            ++i;
        if (i < m_string.size() && (m_string[i] == '+' || m_string[i] == '-'))
            ++i;
        while (i < m_string.size() && m_string[i] == '0')
            ++i;
        if (i >= m_string.size())
            return false;
        // Spaces, one sign and leading zeros are gone by now. " -007" is judged by its 7 and is
        // true; "0.5" is judged by the point and is false.
        const char c = m_string[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default:
        return fallback;
    }
}

int64_t cPlistValue::asInt(int64_t fallback) const
{
    switch (m_type) {
    case Bool:
        return m_bool ? 1 : 0;
    case Integer:
        return m_int;
    case Real:
    case Date:
        // Casting a number outside the range is undefined, so it is checked first. The maximum
        // rounds up to 2^63 as a double, hence the strict comparison, and NaN fails it too.
        // Numbers that pass lose their fraction: 2.9 gives 2, -2.9 gives -2.
        if (!(m_real > static_cast<double>(std::numeric_limits<int64_t>::min()) &&
              m_real < static_cast<double>(std::numeric_limits<int64_t>::max())))
            return fallback;
        return static_cast<int64_t>(m_real);
    case String: {
        const char* begin = m_string.c_str();
        char* end = nullptr;
        // strtoll sets errno only on failure, so an old value must be cleared.
        errno = 0;
        const long long v = std::strtoll(begin, &end, 10);
        // No digits, or a number too large, gives the fallback. Text after the digits is ignored:
        // "12abc" is 12.
        if (end == begin || errno == ERANGE)
            return fallback;
        return v;
    }
    default:
        return fallback;
    }
}

double cPlistValue::asReal(double fallback) const
{
    switch (m_type) {
    case Bool:
        return m_bool ? 1 : 0;
    case Integer:
        return static_cast<double>(m_int);
    case Real:
    case Date:
        return m_real;
    case String: {
        const char* begin = m_string.c_str();
        char* end = nullptr;
        const double v = std::strtod(begin, &end);
        // end == begin means no number was found; "12.5px" still reads as 12.5.
        return end == begin ? fallback : v;
    }
    default:
        return fallback;
    }
}

cString cPlistValue::asString(const cString& fallback) const
{
    switch (m_type) {
    case String:
        return m_string;
    case Integer:
        return std::to_string(m_int);
    case Bool:
        return m_bool ? "1" : "0";
    case Real: {
        // The shortest text that reads back as the same number.
        char text[64];
        // 0.1 reads back from 15 digits and stays "0.1". One third does not, so it is printed with
        // 17 digits, which is enough for any double.
        std::snprintf(text, sizeof text, "%.15g", m_real);
        if (std::strtod(text, nullptr) != m_real)
            std::snprintf(text, sizeof text, "%.17g", m_real);
        return text;
    }
    default:
        return fallback;
    }
}

const cPlistValue& cPlistValue::operator[](const cString& key) const
{
    // Looking into something that is not a dictionary gives none, so list["a"]["b"] works when "a"
    // is missing. A found value is part of this one and lives no longer than it does.
    if (m_type != Dict)
        return noneValue();
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? noneValue() : found->second;
}

bool cPlistValue::has(const cString& key) const
{
    // Tells an entry that holds none from a missing one, which operator[] cannot.
    return m_type == Dict && m_entries.count(key) != 0;
}

// Each make function sets the type together with the one field that belongs to it. The accessors
// choose the field by type, so the two must agree.
cPlistValue cPlistValue::makeBool(bool v)
{
    cPlistValue r;
    r.m_type = Bool;
    r.m_bool = v;
    return r;
}

cPlistValue cPlistValue::makeInt(int64_t v)
{
    cPlistValue r;
    r.m_type = Integer;
    r.m_int = v;
    return r;
}

cPlistValue cPlistValue::makeReal(double v)
{
    cPlistValue r;
    r.m_type = Real;
    r.m_real = v;
    return r;
}

cPlistValue cPlistValue::makeDate(double secondsSince2001)
{
    cPlistValue r;
    r.m_type = Date;
    // Dates share m_real with real numbers. asInt and asReal therefore read both, while asString
    // and asBool give the fallback for a date.
    r.m_real = secondsSince2001;
    return r;
}

cPlistValue cPlistValue::makeString(const cString& v)
{
    cPlistValue r;
    r.m_type = String;
    r.m_string = v;
    return r;
}

cPlistValue cPlistValue::makeData(std::vector<uint8_t> v)
{
    cPlistValue r;
    r.m_type = Data;
    r.m_data = std::move(v);
    return r;
}

cPlistValue cPlistValue::makeArray(std::vector<cPlistValue> v)
{
    cPlistValue r;
    r.m_type = Array;
    r.m_items = std::move(v);
    return r;
}

cPlistValue cPlistValue::makeDict(std::map<cString, cPlistValue> v)
{
    cPlistValue r;
    r.m_type = Dict;
    r.m_entries = std::move(v);
    return r;
}

cPlistValue readPropertyListFile(const cString& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives none without a log line; one that opens but cannot be
    // used is logged.
    if (!in)
        return cPlistValue();
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // libplist takes a 32-bit length, so larger files are refused before the cast below.
    if (in.bad() || bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) {
        log("(EE) Platform: unreadable property list %s", path.c_str());
        return cPlistValue();
    }
    const auto length = static_cast<uint32_t>(bytes.size());
    const bool binary = plist_is_binary(bytes.data(), length) != 0;
    // Has to come before parsing, because libplist would end the program on such a text.
    if (holdsZeroCharacter(bytes, binary)) {
        log("(EE) Platform: unreadable property list %s (a zero character in a text)", path.c_str());
        return cPlistValue();
    }
    plist_t root = nullptr;
    if (binary)
        plist_from_bin(bytes.data(), length, &root);
    else
        plist_from_xml(bytes.data(), length, &root);
    // Frees the tree when the function returns, after convert has copied it.
    PlistPtr holder(root);
    if (!root) {
        log("(EE) Platform: unreadable property list %s", path.c_str());
        return cPlistValue();
    }
    return convert(root, 0);
}

const cPlistValue& getBundlePropertyList(const cString& name)
{
    // A failed read is cached as none as well, so a missing file is not looked for again until the
    // lists are reloaded.
    auto& lists = bundleLists();
    auto found = lists.find(name);
    if (found == lists.end())
        found = lists.emplace(name, readPropertyListFile(getResourcePath() + "/" + name + ".plist")).first;
    return found->second;
}

void reloadBundlePropertyLists()
{
    // References from getBundlePropertyList are invalid after this. setResourcePath calls it, so
    // callers should not hold them across a change of bundle.
    bundleLists().clear();
}

} // namespace Platform
