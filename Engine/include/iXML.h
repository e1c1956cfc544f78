#pragma once
// A node of an XML document; the document itself is the node of its root
// element. Children are kept by tag (byte order), same-tag children in
// document order; attributes by name (byte order); attribute values and
// text are wide. A document's tables live in its arena; a copy of a table
// lives on the heap.

#include "cColor.h"
#include "cString.h"
#include "cVector2.h"
#include "cXMLArena.h"

#include <cstddef>
#include <iterator>
#include <map>
#include <vector>

namespace Engine {

class iXML {
public:
    // A copy of a node's attributes, or a filter: an ordinary heap table.
    using Attributes = std::map<cString, cWString>;
    using Children =
        std::multimap<cString, iXML*, std::less<cString>, cXMLAllocator<std::pair<const cString, iXML*>>>;
    using ChildList = std::vector<iXML*>;

    // Walks a node's attributes in name order; it->first is the name,
    // it->second the value. Both stay valid as long as the node.
    class AttributeIterator {
    public:
        struct value_type {
            const cString& first;
            const cWString& second;
        };
        using reference = value_type;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;
        struct pointer {
            value_type entry;
            const value_type* operator->() const { return &entry; }
        };

        AttributeIterator() = default;
        AttributeIterator(const iXML* node, size_t index) : m_node(node), m_index(index) {}

        value_type operator*() const
        {
            return {m_node->attributeName(m_index), m_node->attributeValue(m_index)};
        }
        pointer operator->() const { return {**this}; }
        AttributeIterator& operator++()
        {
            ++m_index;
            return *this;
        }
        AttributeIterator operator++(int)
        {
            AttributeIterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const AttributeIterator& other) const
        {
            return m_node == other.m_node && m_index == other.m_index;
        }
        bool operator!=(const AttributeIterator& other) const { return !(*this == other); }

    private:
        const iXML* m_node = nullptr;
        size_t m_index = 0;
    };

    virtual bool isValid() const { return true; }
    virtual ~iXML() = default;

    // First child with the tag: its text; false (output untouched) without one.
    virtual bool getNode(const cString& tag, cString& out) const = 0;
    virtual bool getNode(const cString& tag, cWString& out) const = 0;
    virtual bool getNode(const cString& tag, int& out) const = 0;
    virtual bool getNode(const cString& tag, long& out) const = 0;
    virtual bool getNode(const cString& tag, unsigned long& out) const = 0;
    virtual bool getNode(const cString& tag, float& out) const = 0;
    virtual bool getNode(const cString& tag, double& out) const = 0;
    virtual bool getNode(const cString& tag, long long& out) const = 0;
    virtual bool getNode(const cString& tag, cVector2& out) const = 0;
    virtual bool getNode(const cString& tag, cColor& out) const = 0;
    virtual bool getNode(const cString& tag, bool& out) const = 0;

    virtual bool getChild(size_t index, iXML*& out, cString* tag = nullptr) const = 0;
    virtual bool getChild(const cString& tag, iXML*& out) const = 0;
    virtual size_t getChildren(const cString& tag, ChildList& out) const = 0;
    virtual size_t getDescendants(const cString& tag, ChildList& out) const = 0;
    virtual size_t getChildrenWhere(const cString& tag, const Attributes& filter, ChildList& out) const = 0;
    virtual Children::const_iterator childrenBegin() const = 0;
    virtual Children::const_iterator childrenEnd() const = 0;

    virtual cString getTextA() const = 0;
    virtual cWString getText() const = 0;
    virtual float toFloat() const = 0;
    virtual double toDouble() const = 0;
    virtual int toInt() const = 0;
    virtual unsigned int toUInt() const = 0;
    virtual long toLong() const = 0;
    virtual unsigned long toULong() const = 0;
    virtual long long toLongLong() const = 0;
    virtual cVector2 toVector2() const = 0;
    virtual cColor toColor() const = 0;
    virtual bool toBool() const = 0;

    virtual const cWString& getAttribute(const cString& name) const = 0;
    virtual const cWString& getAttribute(const char* name) const = 0;
    virtual AttributeIterator getAttribute(size_t index) const = 0;
    virtual AttributeIterator attributesBegin() const = 0;
    virtual AttributeIterator attributesEnd() const = 0;
    virtual size_t getChildCount(const cString& tag) const = 0;
    virtual size_t getChildCount() const = 0;
    // A copy of the attributes.
    virtual Attributes getAttributes() const = 0;
    virtual size_t getAttributeCount() const = 0;
    virtual size_t size() const = 0;
    // Writes the tree (attributes and tags, no texts) to the log.
    virtual void dump() const = 0;
    // Whether the document was opened and parsed without error.
    virtual bool isLoaded() const = 0;
    // The element's own tag (empty for a document read in binary form).
    virtual const cString& getTag() const = 0;
    // The name and the value of the attribute at an index below the count.
    virtual const cString& attributeName(size_t index) const = 0;
    virtual const cWString& attributeValue(size_t index) const = 0;
    // Sets an attribute to that text (UTF-8), replacing one of that name;
    // false where the node cannot be changed.
    virtual bool setAttributeText(const cString& name, const cString& value)
    {
        (void)name;
        (void)value;
        return false;
    }
};

// The engine's last-error text, one process-wide string.
cString& getLastError();

// The writers create the file through the file manager (truncating it),
// write, close it and answer the number of bytes written (0 without a file).
// The bytes of the text.
size_t writeTextFile(const cString& name, const cString& text);
// The byte order mark FF FE, then the text as UTF-16 little-endian;
// characters above U+FFFF become surrogate pairs.
size_t writeUtf16File(const cString& name, const cWString& text);
// The bytes writeUtf16File writes for the text.
std::string encodeUtf16File(const cWString& text);

} // namespace Engine
