#pragma once
// The XML document and node. A document is the node of its root element.
// Read from a file through the file manager (XML text, or the binary form
// when the first byte is ">"), or from a text buffer in memory. A document
// owns an arena that holds its nodes, their tables and their texts; they go
// with the document.

#include "cResource.h"
#include "iXML.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Engine {

class cXMLTextParser;
class cXMLBinaryReader;

class cXML : public iXML, public cResource {
public:
    // One open level of a text parse: the tag of the last child element
    // started at that level and its position in the current run of
    // consecutive same-tag siblings (1 for the first).
    struct SiblingInfo {
        cString tag;
        int position = 0;
    };

    // Deepest element nesting accepted from text, binary data and copies.
    static constexpr size_t kMaxDepth = 256;
    // Longest attribute value or text of the binary form, in UTF-16 units.
    static constexpr uint32_t kMaxBinaryUnits = 65536;

    // An empty node (its tables on the heap).
    cXML();
    // The document of that file. Copy references ("copy", "remove") are
    // resolved only for documents loaded by name.
    explicit cXML(const cString& name);
    // A document parsed from XML text in memory; "copy" and "remove" are
    // plain attributes here.
    cXML(const char* buffer, int length);
    // Deletes the children, then the node.
    ~cXML() override;
    cXML(const cXML&) = delete;
    cXML& operator=(const cXML&) = delete;

    // A document read from data in the binary form (leading ">" included);
    // on bad data it holds what was read and isLoaded answers false.
    static std::unique_ptr<cXML> fromBinary(const uint8_t* data, size_t size);

    // ---- resource ----
    eResourceType getType() const override { return RT_XML; }
    // release is counted like every resource's: a document shared by two
    // holders through the resource manager survives the first release.

    // ---- iXML ----
    bool getNode(const cString& tag, cString& out) const override;
    bool getNode(const cString& tag, cWString& out) const override;
    bool getNode(const cString& tag, int& out) const override;
    bool getNode(const cString& tag, long& out) const override;
    bool getNode(const cString& tag, unsigned long& out) const override;
    bool getNode(const cString& tag, float& out) const override;
    bool getNode(const cString& tag, double& out) const override;
    bool getNode(const cString& tag, long long& out) const override;
    bool getNode(const cString& tag, cVector2& out) const override;
    bool getNode(const cString& tag, cColor& out) const override;
    bool getNode(const cString& tag, bool& out) const override;

    bool getChild(size_t index, iXML*& out, cString* tag = nullptr) const override;
    bool getChild(const cString& tag, iXML*& out) const override;
    size_t getChildren(const cString& tag, ChildList& out) const override;
    size_t getDescendants(const cString& tag, ChildList& out) const override;
    size_t getChildrenWhere(const cString& tag, const Attributes& filter, ChildList& out) const override;
    Children::const_iterator childrenBegin() const override { return m_children.begin(); }
    Children::const_iterator childrenEnd() const override { return m_children.end(); }

    cString getTextA() const override;
    cWString getText() const override { return cWString(m_text, m_textSize); }
    float toFloat() const override;
    double toDouble() const override;
    int toInt() const override;
    unsigned int toUInt() const override;
    long toLong() const override;
    unsigned long toULong() const override;
    long long toLongLong() const override;
    cVector2 toVector2() const override;
    cColor toColor() const override;
    bool toBool() const override;

    const cWString& getAttribute(const cString& name) const override;
    const cWString& getAttribute(const char* name) const override;
    AttributeIterator getAttribute(size_t index) const override;
    AttributeIterator attributesBegin() const override { return AttributeIterator(this, 0); }
    AttributeIterator attributesEnd() const override { return AttributeIterator(this, m_attributeCount); }
    size_t getChildCount(const cString& tag) const override { return m_children.count(tag); }
    size_t getChildCount() const override { return m_children.size(); }
    Attributes getAttributes() const override;
    size_t getAttributeCount() const override { return m_attributeCount; }
    size_t size() const override { return m_children.size(); }
    void dump() const override;
    bool isLoaded() const override { return m_loaded; }
    const cString& getTag() const override { return m_tag; }
    const cString& attributeName(size_t index) const override;
    const cWString& attributeValue(size_t index) const override;
    bool setAttributeText(const cString& name, const cString& value) override;

private:
    friend class cXMLTextParser;
    friend class cXMLBinaryReader;

    struct sDocument {};
    struct sInner {};
    // A document with its own arena.
    cXML(sDocument, const cString& name);
    // The arena and the nodes made in it, in the order they were made.
    struct sStore;
    struct sSlot;
    // A node inside the store of its document.
    cXML(sInner, sStore* store, const cString& tag);

    // The store that new children and texts of this node come from (made
    // on first use for a node that has none).
    sStore& store();
    cXMLArena& storage();
    // A node of this node's store, not yet anybody's child.
    cXML* newNode(const cString& tag);
    // A new child with that tag, added after the children that have it.
    cXML* addNewChild(const cString& tag);
    static sSlot* slotOf(cXML* node);
    // Marks a node of a store whose strings hold heap blocks, so that its
    // destructor runs when the document goes (the others are skipped: they
    // own nothing outside the arena).
    void noteHeap();
    void noteString(const cString& text);

    // An attribute: its name interned in the store, its value as the bytes
    // or units it was read from, decoded into a string of the store on
    // first use.
    struct sAttribute;
    const sAttribute* findAttribute(std::string_view name) const;
    // Room for that many more attributes without growing the table again.
    void reserveAttributes(size_t more);
    // Sets the value (UTF-8 bytes of a text), replacing one of that name.
    void setAttribute(std::string_view name, const char* value, size_t size);
    // Adds the value (wide units) unless the name is present.
    void addAttribute(std::string_view name, const wchar_t* value, size_t size);
    // Replaces the attributes by a copy of those of the source.
    void copyAttributes(const iXML& source);
    // The slot for the name: an existing entry of that name (found set), or
    // a fresh one in name order.
    sAttribute& attributeSlot(std::string_view name, bool& found);
    // Destroys the node and everything below it now.
    static void destroy(cXML* node);
    void setText(const wchar_t* text, size_t size);
    void appendText(const wchar_t* text, size_t size);
    const wchar_t* textEnd() const { return m_text + m_textSize; }

    void loadFile(const cString& name);
    // Text parse of the whole buffer; false (last-error text set) on failure.
    bool parseText(const char* data, size_t size, bool allowReferences);
    // Binary form, leading ">" included; false (last-error text set) on failure.
    bool readBinary(const uint8_t* data, size_t size);

    // Adds a child it then owns, after the children that have its tag.
    void addChild(cXML* child);
    void deleteChildren();
    // Every change of m_children calls this: the index cursor is stale.
    void childrenChanged() { m_cursorValid = false; }
    void dumpAt(int depth) const;

    // Declared first: the tables below give their memory back to it.
    std::unique_ptr<sStore> m_ownStore;
    sStore* m_store = nullptr;
    // In name order, in the store's arena.
    sAttribute* m_attributes = nullptr;
    uint32_t m_attributeCount = 0;
    uint32_t m_attributeCapacity = 0;
    Children m_children;
    // The child getChild(index) answered last: loops with a growing index
    // step on from it instead of walking from the first child.
    mutable Children::const_iterator m_cursor;
    mutable size_t m_cursorIndex = 0;
    mutable bool m_cursorValid = false;
    // Zero-terminated, in the arena (or the shared empty text).
    const wchar_t* m_text = L"";
    size_t m_textSize = 0;
    cString m_tag;
    bool m_merge = false;
    bool m_loaded = true;
    // Made in a store: destroyed in place, with its document or by destroy,
    // never deleted; its destructor leaves its children alone.
    bool m_inArena = false;
};

} // namespace Engine
