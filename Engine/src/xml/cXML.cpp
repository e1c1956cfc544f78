// The XML node: accessors, conversions, the file loader and the log dump.

#include "cXML.h"

#include "Conversions.h"
#include "Platform.h"
#include "iFileManager.h"
#include "xml/XMLInternal.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <locale>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace Engine {

// Holds one XML document as a tree of nodes whose text, attribute tables and child nodes lie in a
// shared arena. The root owns the store and inner nodes only point to it. A constructor reads a
// file or buffer, picks the binary or text reader, and the readers build the tree through the add
// and set methods. Attribute values stay as raw bytes until attributeValue first decodes them,
// while numbers are converted from text on each request. Replaced data stays in the arena until
// the document goes, so the root must outlive its nodes and the references handed out.
cString& getLastError()
{
    static cString lastError;
    return lastError;
}

// ---- shared helpers -------------------------------------------------------------

namespace xml {

// One context per thread, so documents loaded on different threads don't see each other's names or
// directly loaded documents.
sLoadContext& loadContext()
{
    static thread_local sLoadContext context;
    return context;
}

// Gives the spellings of one file a single key: "Data\Menu.XML" and "data/menu.xml" both become
// "data/menu.xml".
cString normalizeName(const cString& name)
{
    cString out(name);
    out.toLower();
    replaceTokens(out, '\\', '/');
    return out;
}

cBuildScope::cBuildScope(const cString& name)
{
    loadContext().building.push_back(normalizeName(name));
}

// Removes the last name, not a searched one, so scopes must end in the reverse order of their
// start. As local objects on one thread they do. The directly loaded documents go only when the
// last name is popped, because outer loads may still refer to them.
cBuildScope::~cBuildScope()
{
    sLoadContext& context = loadContext();
    context.building.pop_back();
    if (context.building.empty()) {
        // Moved out first: deleting a document must not touch the map it sits in.
        auto direct = std::move(context.direct);
        // A moved-from map is valid but its contents are unspecified, so it is emptied explicitly
        // before the next load uses it.
        context.direct.clear();
    }
}

// Writes straight into a buffer sized for the worst case and trims it at the end. The lead byte
// gives the length and the first bits, and each further byte adds six. E2 82 AC starts with 2,
// becomes 0x82, then 0x20AC. Lead and continuation bytes are not checked, so the input must be
// well formed.
void appendUtf8Units(cWString& out, const char* text, size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + size;
    const size_t start = out.size();
    out.resize(start + size);  // never more units than bytes
    wchar_t* o = &out[start];
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            *o++ = static_cast<wchar_t>(c);
            ++p;
            continue;
        }
        unsigned length;
        uint32_t value;
        if (c < 0xE0) {
            length = 2;
            value = c & 0x1F;
        } else if (c < 0xF0) {
            length = 3;
            value = c & 0x0F;
        } else {
            length = 4;
            value = c & 0x07;
        }
        // A sequence cut off by the end of the input ends the decoding. The units written before
        // it are kept.
        if (static_cast<size_t>(end - p) < length)
            break;
        for (unsigned k = 1; k < length; ++k)
            value = (value << 6) | (p[k] & 0x3Fu);
        p += length;
        if (value >= 0x10000) {
            // U+1F600 minus 0x10000 is 0xF600. Its upper bits 0x3D give 0xD83D and its low ten
            // bits 0x200 give 0xDE00.
            value -= 0x10000;
            *o++ = static_cast<wchar_t>(0xD800 + (value >> 10));
            *o++ = static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
        } else {
            *o++ = static_cast<wchar_t>(value);
        }
    }
    const size_t used = static_cast<size_t>(o - out.data());
    if (used != out.size())
        out.resize(used);
}

// A pure ASCII name is copied as it is, without the detour through wide units. Otherwise the bytes
// are decoded first, so C3 A9 becomes the unit 0x00E9 and then the single byte E9.
void narrowUtf8Name(const char* text, cString& out)
{
    out.clear();
    const char* p = text;
    while (*p && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    if (!*p) {
        out.assign(text, static_cast<size_t>(p - text));
        return;
    }
    cWString units;
    appendUtf8Units(units, text, std::char_traits<char>::length(text));
    out = narrowUnits(units.data(), units.size());
}

// Bits above the low byte are lost, so different units can give the same byte: 0x0141 and 0x0041
// both become 0x41.
cString narrowUnits(const wchar_t* text, size_t size)
{
    cString out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(static_cast<uint32_t>(text[i]) & 0xFF);
    return out;
}

} // namespace xml

// ---- construction -----------------------------------------------------------------

cXML::cXML() = default;

// What one document's nodes share. The slots form a list in creation order through first and last,
// and heapOwners picks out those whose destructor has work to do.
struct cXML::sStore {
    cXMLArena arena;
    sSlot* first = nullptr;
    sSlot* last = nullptr;
    // The nodes whose strings hold heap blocks, in the order they became so;
    // when the list could not grow, every node is looked at instead.
    std::vector<cXML*> heapOwners;
    // Once set it stays set, since heapOwners may then lack a node for good.
    bool listIncomplete = false;
    // Attribute names, one string per distinct name.
    std::deque<cString> names;
    // The keys are views into the strings of names. A deque doesn't move its elements when it
    // grows at the end, so the views and the pointers in the attributes stay valid.
    std::unordered_map<std::string_view, const cString*> nameIndex;
    // Attribute values are decoded into strings in the arena; those whose
    // characters took a heap block are listed to be destroyed. The mutex
    // guards the decoding.
    std::vector<cWString*> heapValues;
    std::mutex valuesMutex;

    sStore() = default;
    sStore(const sStore&) = delete;
    sStore& operator=(const sStore&) = delete;
    // The strings lie in the arena, which frees only raw memory. They are destroyed in the body
    // because the arena member is still alive there.
    ~sStore()
    {
        for (cWString* value : heapValues)
            value->~cWString();
    }

    // Returns the one stored string for a name, adding it on first use. A thousand nodes with an
    // attribute "x" all point to the same cString.
    const cString* intern(std::string_view name)
    {
        const auto found = nameIndex.find(name);
        if (found != nameIndex.end())
            return found->second;
        names.emplace_back(name.data(), name.size());
        const cString* added = &names.back();
        try {
            nameIndex.emplace(std::string_view(*added), added);
        } catch (...) {
            // Takes the string back out, so names holds no entry that the index can't find.
            names.pop_back();
            throw;
        }
        return added;
    }
};

// One entry of a node's attribute table, which is kept sorted by name. The size counts bytes for
// UTF-8 data and units for wide data. The value stays null until attributeValue decodes the data.
struct cXML::sAttribute {
    const cString* name;
    // UTF-8 bytes (wide clear) or wide units, in a store's arena.
    const void* data;
    uint32_t size;
    bool wide;
    mutable std::atomic<const cWString*> value;

    // Stands in for assignment, which the atomic member rules out. Relaxed order is enough because
    // tables are moved only while the node is being edited, when no other thread may read it.
    void take(const sAttribute& other)
    {
        name = other.name;
        data = other.data;
        size = other.size;
        wide = other.wide;
        value.store(other.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
};

// The arena record around a node. The bookkeeping sits outside the node object, so next and dead
// can still be read after the node's destructor has run.
struct cXML::sSlot {
    sSlot* next;
    bool dead;
    // Some string of the node holds a heap block.
    bool ownsHeap;
    alignas(cXML) unsigned char node[sizeof(cXML)];
};

namespace {

// Compares with the capacity of an empty string, which is the in-place room. If that is 15
// characters, a string of 16 reports a heap block. A short string that kept a larger buffer counts
// as well, because it too has to be freed.
template <class Char>
bool ownsHeap(const std::basic_string<Char>& text)
{
    static const size_t inPlace = std::basic_string<Char>().capacity();
    return text.capacity() > inPlace;
}

} // namespace

// Steps back from the node to the slot around it. Only valid for nodes made by newNode, since
// others have no slot.
cXML::sSlot* cXML::slotOf(cXML* node)
{
    return reinterpret_cast<sSlot*>(reinterpret_cast<unsigned char*>(node) - offsetof(sSlot, node));
}

// Makes the store first, because the allocator of the child map points into its arena.
cXML::cXML(sDocument, const cString& name)
    : cResource(name),
      m_ownStore(std::make_unique<sStore>()),
      m_store(m_ownStore.get()),
      m_children(Children::allocator_type(&m_store->arena))
{
}

// Builds a node inside an existing store. The m_inArena flag tells destroy and noteHeap that the
// node sits in a slot and must not be given to delete.
cXML::cXML(sInner, sStore* store, const cString& tag)
    : m_store(store),
      m_children(Children::allocator_type(&store->arena)),
      m_tag(tag),
      m_inArena(true)
{
}

// The delegated constructor has completed by the time the file is read. If loading throws, the
// destructor therefore still runs and cleans up the nodes built so far. The scope lists the name
// for exactly the length of the load.
cXML::cXML(const cString& name) : cXML(sDocument(), name)
{
    xml::cBuildScope scope(name);
    loadFile(name);
}

// A null buffer or a length of zero or less is parsed as empty text.
cXML::cXML(const char* buffer, int length) : cXML(sDocument(), cString())
{
    const size_t size = (buffer && length > 0) ? static_cast<size_t>(length) : 0;
    m_loaded = parseText(buffer, size, false);
}

cXML::~cXML()
{
    // A node of a store whose strings all sit in place owns nothing outside
    // the arena and is never registered anywhere: only the others need their
    // destructor, and no walk down the tree finds them.
    if (!m_ownStore)
        return;
    if (m_ownStore->listIncomplete) {
        // Without a complete list every slot is visited. Dead ones are skipped because destroy has
        // already run their destructor, and those without heap blocks have nothing to free.
        for (sSlot* slot = m_ownStore->first; slot;) {
            sSlot* next = slot->next;
            if (!slot->dead && slot->ownsHeap)
                reinterpret_cast<cXML*>(slot->node)->~cXML();
            slot = next;
        }
        return;
    }
    const std::vector<cXML*>& owners = m_ownStore->heapOwners;
    for (size_t i = 0; i < owners.size(); ++i) {
        if (i + 2 < owners.size())
            __builtin_prefetch(owners[i + 2]);
        if (!slotOf(owners[i])->dead)
            owners[i]->~cXML();
    }
}

// Returns a document even when the data could not be read. The outcome is kept in m_loaded, not in
// the pointer.
std::unique_ptr<cXML> cXML::fromBinary(const uint8_t* data, size_t size)
{
    std::unique_ptr<cXML> document(new cXML(sDocument(), cString()));
    document->m_loaded = document->readBinary(data, size);
    return document;
}

// A default-constructed node starts without a store and gets its own on first need, so an unused
// node costs no arena.
cXML::sStore& cXML::store()
{
    if (!m_store) {
        m_ownStore = std::make_unique<sStore>();
        m_store = m_ownStore.get();
    }
    return *m_store;
}

cXMLArena& cXML::storage()
{
    return store().arena;
}

// The slot joins the list only after the node is fully built. If the constructor throws, the list
// holds no half-made node and the slot's memory just stays unused in the arena.
cXML* cXML::newNode(const cString& tag)
{
    sStore& owner = store();
    auto* slot = static_cast<sSlot*>(owner.arena.allocate(sizeof(sSlot), alignof(sSlot)));
    cXML* node = new (slot->node) cXML(sInner(), &owner, tag);
    slot->next = nullptr;
    slot->dead = false;
    // Must be cleared before noteHeap runs, which reads it to see whether the node is listed
    // already.
    slot->ownsHeap = false;
    if (ownsHeap(node->m_tag) || ownsHeap(node->getName()))
        node->noteHeap();
    if (owner.last)
        owner.last->next = slot;
    else
        owner.first = slot;
    owner.last = slot;
    return node;
}

// Lists a node once for destruction with its document. Nodes outside the arena are skipped, as
// their own destructor is run by whoever deletes them. A failed push does not throw but sets
// listIncomplete, and the document's destructor then finds the node through its slot flag.
void cXML::noteHeap()
{
    if (!m_inArena)
        return;
    sSlot* slot = slotOf(this);
    if (slot->ownsHeap)
        return;
    slot->ownsHeap = true;
    try {
        m_store->heapOwners.push_back(this);
    } catch (...) {
        m_store->listIncomplete = true;
    }
}

void cXML::noteString(const cString& text)
{
    if (ownsHeap(text))
        noteHeap();
}

// ---- attributes ------------------------------------------------------------------

const cXML::sAttribute* cXML::findAttribute(std::string_view name) const
{
    // Binary search by bytes, so the table must be sorted by name. Callers turn the returned
    // pointer into an index by subtracting m_attributes.
    if (m_attributeCount == 0)
        return nullptr;
    const sAttribute* begin = m_attributes;
    const sAttribute* end = m_attributes + m_attributeCount;
    const sAttribute* found = std::lower_bound(
        begin, end, name, [](const sAttribute& a, std::string_view key) { return std::string_view(*a.name) < key; });
    return found != end && std::string_view(*found->name) == name ? found : nullptr;
}

// Makes room for the given number of further entries, at least doubling the table. Single
// additions give capacities of 1, 2, 4 and 8. Pointers into the old table no longer refer to the
// live one afterwards.
void cXML::reserveAttributes(size_t more)
{
    if (m_attributeCapacity - m_attributeCount >= more)
        return;
    if (more > UINT32_MAX / 2 - m_attributeCount)
        throw std::bad_alloc();
    const size_t capacity = std::max<size_t>(m_attributeCount + more, size_t(m_attributeCapacity) * 2);
    // The old table stays in the arena until the document goes.
    auto* table = static_cast<sAttribute*>(
        storage().allocate(capacity * sizeof(sAttribute), alignof(sAttribute)));
    for (uint32_t i = 0; i < m_attributeCount; ++i) {
        // Arena memory is raw, so each entry is constructed before take stores into its atomic
        // member.
        new (&table[i]) sAttribute;
        table[i].take(m_attributes[i]);
    }
    m_attributes = table;
    m_attributeCapacity = static_cast<uint32_t>(capacity);
}

// Returns the entry for the name, inserting a cleared one at its sorted place if there is none. An
// existing entry comes back unchanged with found set, and the caller fills in the data.
cXML::sAttribute& cXML::attributeSlot(std::string_view name, bool& found)
{
    size_t index = 0;
    found = false;
    if (m_attributeCount > 0) {
        sAttribute* end = m_attributes + m_attributeCount;
        sAttribute* at = std::lower_bound(m_attributes, end, name, [](const sAttribute& a, std::string_view key) {
            return std::string_view(*a.name) < key;
        });
        found = at != end && std::string_view(*at->name) == name;
        if (found)
            return *at;
        index = static_cast<size_t>(at - m_attributes);
    }
    // Both calls can throw, so they come before the table is changed. The place is kept as an
    // index because reserveAttributes may replace the table.
    const cString* interned = store().intern(name);
    reserveAttributes(1);
    sAttribute* at = m_attributes + index;
    sAttribute* end = m_attributes + m_attributeCount;
    new (end) sAttribute;
    // Shifts from the back so that no entry is overwritten before it is copied. Adding b to a, c
    // moves c from 1 to 2 and frees 1.
    for (sAttribute* p = end; p != at; --p)
        p->take(p[-1]);
    at->name = interned;
    at->data = nullptr;
    at->size = 0;
    at->wide = false;
    at->value.store(nullptr, std::memory_order_relaxed);
    ++m_attributeCount;
    return *at;
}

// Adds the attribute or replaces its value. The bytes are copied before the entry is touched, so a
// failed allocation leaves the old value in place.
void cXML::setAttribute(std::string_view name, const char* value, size_t size)
{
    if (size > UINT32_MAX)
        throw std::bad_alloc();
    char* copy = nullptr;
    if (size > 0) {
        copy = static_cast<char*>(storage().allocate(size, 1));
        std::memcpy(copy, value, size);
    }
    bool found = false;
    sAttribute& slot = attributeSlot(name, found);
    slot.data = copy;
    slot.size = static_cast<uint32_t>(size);
    slot.wide = false;
    // Drops the decoded string of the old value, so the next read decodes the new bytes. The old
    // string lives on in the store, and references to it stay valid.
    slot.value.store(nullptr, std::memory_order_relaxed);
}

bool cXML::setAttributeText(const cString& name, const cString& value)
{
    if (name.empty())
        return false;
    setAttribute(std::string_view(name.c_str(), name.size()), value.c_str(), value.size());
    return true;
}

// Keeps an attribute that already exists, unlike setAttribute: the first value given for a name
// wins.
void cXML::addAttribute(std::string_view name, const wchar_t* value, size_t size)
{
    if (findAttribute(name))
        return;
    if (size > UINT32_MAX / sizeof(wchar_t))
        throw std::bad_alloc();
    wchar_t* copy = nullptr;
    if (size > 0) {
        copy = static_cast<wchar_t*>(storage().allocate(size * sizeof(wchar_t), alignof(wchar_t)));
        std::copy(value, value + size, copy);
    }
    bool found = false;
    sAttribute& slot = attributeSlot(name, found);
    slot.data = copy;
    slot.size = static_cast<uint32_t>(size);
    slot.wide = true;
}

// Replaces the whole table with the source's entries in their order, which must be sorted for
// findAttribute. The members change only at the end, so an exception leaves the old attributes
// intact.
void cXML::copyAttributes(const iXML& source)
{
    if (&source == this)
        return;
    const size_t count = source.getAttributeCount();
    sStore& own = store();
    auto* table = count == 0 ? nullptr
                             : static_cast<sAttribute*>(
                                   own.arena.allocate(count * sizeof(sAttribute), alignof(sAttribute)));
    const auto* node = dynamic_cast<const cXML*>(&source);
    for (size_t i = 0; i < count; ++i) {
        sAttribute& to = *new (&table[i]) sAttribute;
        // Stays null when the source belongs to another store. Its decoded string would go with
        // that document, so this one decodes its own copy.
        to.value.store(nullptr, std::memory_order_relaxed);
        to.name = own.intern(source.attributeName(i));
        const sAttribute* from = node ? &node->m_attributes[i] : nullptr;
        if (from && node->m_store == &own) {
            // Same arena: the bytes and a value decoded already are shared.
            to.data = from->data;
            to.size = from->size;
            to.wide = from->wide;
            to.value.store(from->value.load(std::memory_order_acquire), std::memory_order_relaxed);
            continue;
        }
        const wchar_t* units = nullptr;
        size_t bytes = 0;
        if (from) {
            bytes = from->wide ? from->size * sizeof(wchar_t) : from->size;
            to.size = from->size;
            to.wide = from->wide;
        } else {
            // A source of another class is read through the interface, which offers only decoded
            // wide values.
            const cWString& value = source.attributeValue(i);
            units = value.data();
            bytes = value.size() * sizeof(wchar_t);
            to.size = static_cast<uint32_t>(value.size());
            to.wide = true;
        }
        void* copy = nullptr;
        if (bytes > 0) {
            // Aligned for wchar_t in either case, because the same copy serves wide units and
            // UTF-8 bytes.
            copy = own.arena.allocate(bytes, alignof(wchar_t));
            std::memcpy(copy, from ? from->data : units, bytes);
        }
        to.data = copy;
    }
    m_attributes = table;
    m_attributeCount = static_cast<uint32_t>(count);
    m_attributeCapacity = static_cast<uint32_t>(count);
}

const cString& cXML::attributeName(size_t index) const
{
    return *m_attributes[index].name;
}

// Decodes a value on first request and keeps it. The first check needs no lock, and its acquire
// pairs with the release store below, so a reader that sees the pointer also sees the finished
// string. The lock covers this decoding only. Editing methods use the same arena without it, so a
// document must not be edited while another thread reads it.
const cWString& cXML::attributeValue(size_t index) const
{
    const sAttribute& attribute = m_attributes[index];
    if (const cWString* value = attribute.value.load(std::memory_order_acquire))
        return *value;
    sStore& own = *m_store;
    const std::lock_guard<std::mutex> lock(own.valuesMutex);
    // Another thread may have decoded the value while this one waited for the lock.
    if (const cWString* value = attribute.value.load(std::memory_order_relaxed))
        return *value;
    cWString& value = *new (own.arena.allocate(sizeof(cWString), alignof(cWString))) cWString;
    try {
        if (attribute.wide)
            value.assign(static_cast<const wchar_t*>(attribute.data), attribute.size);
        else
            xml::appendUtf8Units(value, static_cast<const char*>(attribute.data), attribute.size);
        // The bytes of a short non-ASCII value outnumber its characters.
        if (ownsHeap(value))
            value.shrink_to_fit();
        // Checked again because shrinking may have moved the characters in place, and is only a
        // request anyway. Six bytes holding three characters took room for six units but need
        // three.
        if (ownsHeap(value))
            own.heapValues.push_back(&value);
    } catch (...) {
        value.~cWString();
        throw;
    }
    attribute.value.store(&value, std::memory_order_release);
    return value;
}

// Ends one node and everything below it. The children are destroyed here because a node's
// destructor doesn't walk down the tree. The dead mark keeps the document's destructor from
// destroying the node a second time, as its entry in heapOwners remains.
void cXML::destroy(cXML* node)
{
    if (!node->m_inArena) {
        delete node;
        return;
    }
    node->deleteChildren();
    slotOf(node)->dead = true;
    node->~cXML();
}

void cXML::deleteChildren()
{
    for (auto& child : m_children)
        destroy(static_cast<cXML*>(child.second));
    m_children.clear();
    // getChild keeps an iterator into the map, and clearing the map invalidates it.
    childrenChanged();
}

// If the node can't be linked to its parent it is destroyed at once, and the caller gets the
// exception.
cXML* cXML::addNewChild(const cString& tag)
{
    cXML* child = newNode(tag);
    try {
        addChild(child);
    } catch (...) {
        destroy(child);
        throw;
    }
    return child;
}

// The parent takes over the child, and deleteChildren later destroys it. Children are ordered by
// tag, not by their order in the file.
void cXML::addChild(cXML* child)
{
    // Children mostly arrive in runs of one tag or in tag order: then the end
    // is the place, and the hint saves the search (a wrong hint costs the
    // search, after the children that have the tag).
    const auto added = m_children.emplace_hint(m_children.end(), child->m_tag, child);
    childrenChanged();
    // The map holds its own copy of the tag. A long one takes a heap block that only the parent's
    // destructor frees, so the parent has to be listed.
    if (ownsHeap(added->first))
        noteHeap();
}

// Stores a zero-terminated copy. Empty text points to a literal and takes no arena space.
void cXML::setText(const wchar_t* text, size_t size)
{
    if (size == 0) {
        m_text = L"";
        m_textSize = 0;
        return;
    }
    if (size >= static_cast<size_t>(-1) / sizeof(wchar_t))
        throw std::bad_alloc();
    auto* copy = static_cast<wchar_t*>(storage().allocate((size + 1) * sizeof(wchar_t), alignof(wchar_t)));
    std::copy(text, text + size, copy);
    copy[size] = L'\0';
    m_text = copy;
    m_textSize = size;
}

// Each call copies the whole text again. Three pieces of 100 units leave copies of 101, 201 and
// 301 units in the arena, so many small pieces get costly.
void cXML::appendText(const wchar_t* text, size_t size)
{
    if (size == 0)
        return;
    if (m_textSize == 0) {
        setText(text, size);
        return;
    }
    if (size >= static_cast<size_t>(-1) / sizeof(wchar_t) - m_textSize)
        throw std::bad_alloc();
    // The old copy stays in the arena until the document goes.
    const size_t total = m_textSize + size;
    auto* copy = static_cast<wchar_t*>(storage().allocate((total + 1) * sizeof(wchar_t), alignof(wchar_t)));
    std::copy(m_text, m_text + m_textSize, copy);
    std::copy(text, text + size, copy + m_textSize);
    copy[total] = L'\0';
    m_text = copy;
    m_textSize = total;
}

// Reports failure through m_loaded and getLastError instead of throwing when the file can't be
// opened. A message thrown by the file manager takes precedence over the general one.
void cXML::loadFile(const cString& name)
{
    const cString cannotOpen = "Cannot open file. Filename: " + name;
    cString openError;
    FilePtr file;
    try {
        // Without a file manager the pointer stays null, which is handled below like a file that
        // can't be opened.
        if (iFileManager::m_this)
            file.reset(iFileManager::m_this->open(name));
    } catch (const std::string& error) {
        openError = error;
    } catch (const char* error) {
        openError = error ? error : "";
    } catch (const std::exception& error) {
        openError = error.what();
    }
    if (!file) {
        Platform::logString(cannotOpen);
        getLastError() = openError.empty() ? cannotOpen : openError;
        m_loaded = false;
        return;
    }

    // Removes the message of an earlier load, so that any text found afterwards belongs to this
    // one.
    getLastError().clear();
    const uint32_t size = file->getSize();
    // An empty file reaches neither reader. It leaves the error text empty and m_loaded as it was.
    if (size == 0) {
        file->close();
        return;
    }
    std::vector<char> data(size);
    const size_t got = file->read(data.data(), size);
    // Closed before parsing, since copy references can load further files from inside the reader.
    file->close();
    file.reset();

    if (got != size) {
        getLastError() = "Read " + cString(static_cast<long>(got)) + " of " +
                         cString(static_cast<long>(size)) + " bytes";
        // A short read is a failure, and the partial data is not parsed.
        m_loaded = false;
    } else if (data[0] == '>') {
        m_loaded = readBinary(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    } else {
        m_loaded = parseText(data.data(), data.size(), true);
    }
    if (!m_loaded)
        Platform::log("(EE) XML error: %s.", (getLastError() + ", filename: " + name).c_str());
}

// ---- children -----------------------------------------------------------------------

namespace {

// The cast relies on every child being a cXML, which addChild ensures by its parameter type.
const cXML* firstChild(const iXML::Children& children, const cString& tag)
{
    const auto it = children.find(tag);
    return it == children.end() ? nullptr : static_cast<const cXML*>(it->second);
}

// Leaves out untouched when the tag is missing, so callers can preset a default. A child with
// empty text still counts as found and overwrites it.
template <class Value>
bool convertedNode(const iXML::Children& children, const cString& tag, Value& out,
                   Value (cXML::*convert)() const)
{
    const cXML* child = firstChild(children, tag);
    if (!child)
        return false;
    out = (child->*convert)();
    return true;
}

template <class Value>
Value converted(const wchar_t* text, size_t size)
{
    // Starts at zero, so a conversion that stores nothing still returns a defined value.
    Value value{};
    if (size == 0) {
        value << cWString::emptyStr();
        return value;
    }
    // Reused, so reading a number costs no heap block.
    static thread_local cWString scratch;
    scratch.assign(text, size);
    value << scratch;
    return value;
}

} // namespace

bool cXML::getNode(const cString& tag, cString& out) const
{
    const cXML* child = firstChild(m_children, tag);
    if (!child)
        return false;
    // Gives UTF-8, whereas getTextA converts the text with toANSI.
    out = wideToUtf8(child->m_text, child->m_textSize);
    return true;
}

bool cXML::getNode(const cString& tag, cWString& out) const
{
    const cXML* child = firstChild(m_children, tag);
    if (!child)
        return false;
    out.assign(child->m_text, child->m_textSize);
    return true;
}

bool cXML::getNode(const cString& tag, int& out) const
{
    return convertedNode(m_children, tag, out, &cXML::toInt);
}

bool cXML::getNode(const cString& tag, long& out) const
{
    return convertedNode(m_children, tag, out, &cXML::toLong);
}

bool cXML::getNode(const cString& tag, unsigned long& out) const
{
    return convertedNode(m_children, tag, out, &cXML::toULong);
}

bool cXML::getNode(const cString& tag, float& out) const
{
    return convertedNode(m_children, tag, out, &cXML::toFloat);
}

bool cXML::getNode(const cString& tag, double& out) const
{
    return convertedNode(m_children, tag, out, &cXML::toDouble);
}

bool cXML::getNode(const cString& tag, long long& out) const
{
    return convertedNode(m_children, tag, out, &cXML::toLongLong);
}

bool cXML::getNode(const cString& tag, cVector2& out) const
{
    return convertedNode(m_children, tag, out, &cXML::toVector2);
}

bool cXML::getNode(const cString& tag, cColor& out) const
{
    return convertedNode(m_children, tag, out, &cXML::toColor);
}

bool cXML::getNode(const cString& tag, bool& out) const
{
    return convertedNode(m_children, tag, out, &cXML::toBool);
}

// Finds a child by its position in tag order, remembering the last one. After index 4, index 6
// takes two steps, while index 3 starts again from the beginning. A loop counting upwards
// therefore visits each child once.
bool cXML::getChild(size_t index, iXML*& out, cString* tag) const
{
    if (index >= m_children.size())
        return false;
    auto it = m_children.begin();
    size_t at = 0;
    if (m_cursorValid && index >= m_cursorIndex) {
        it = m_cursor;
        at = m_cursorIndex;
    }
    std::advance(it, static_cast<std::ptrdiff_t>(index - at));
    m_cursor = it;
    m_cursorIndex = index;
    m_cursorValid = true;
    out = it->second;
    if (tag)
        *tag = it->first;
    return true;
}

bool cXML::getChild(const cString& tag, iXML*& out) const
{
    const auto it = m_children.find(tag);
    if (it == m_children.end())
        return false;
    out = it->second;
    return true;
}

// Appends to the list without clearing it, and returns only the number added by this call.
size_t cXML::getChildren(const cString& tag, ChildList& out) const
{
    const auto range = m_children.equal_range(tag);
    size_t count = 0;
    for (auto it = range.first; it != range.second; ++it, ++count)
        out.push_back(it->second);
    return count;
}

// Takes the matching children of this node first, then goes down into each child whatever its tag.
// The result is the length of the whole list: two entries already there and three found give 5.
size_t cXML::getDescendants(const cString& tag, ChildList& out) const
{
    getChildren(tag, out);
    for (const auto& child : m_children)
        child.second->getDescendants(tag, out);
    return out.size();
}

size_t cXML::getChildrenWhere(const cString& tag, const Attributes& filter, ChildList& out) const
{
    const auto range = m_children.equal_range(tag);
    for (auto it = range.first; it != range.second; ++it) {
        const auto* child = static_cast<const cXML*>(it->second);
        // The attribute has to exist as well as match, so a wanted empty value doesn't match a
        // child that lacks it. An empty filter accepts every child with the tag.
        const bool matches = std::all_of(filter.begin(), filter.end(), [&](const auto& wanted) {
            const sAttribute* found = child->findAttribute(wanted.first);
            return found && child->attributeValue(static_cast<size_t>(found - child->m_attributes)) ==
                                wanted.second;
        });
        if (matches)
            out.push_back(it->second);
    }
    return 0;
}

// ---- text conversions ------------------------------------------------------------------

cString cXML::getTextA() const
{
    std::vector<char> buffer(m_textSize + 1);
    toANSI(m_text, buffer.data(), buffer.size());
    return cString(buffer.data());
}

float cXML::toFloat() const { return converted<float>(m_text, m_textSize); }
double cXML::toDouble() const { return converted<double>(m_text, m_textSize); }
int cXML::toInt() const { return converted<int>(m_text, m_textSize); }
unsigned int cXML::toUInt() const { return converted<unsigned int>(m_text, m_textSize); }
long cXML::toLong() const { return converted<long>(m_text, m_textSize); }
unsigned long cXML::toULong() const { return converted<unsigned long>(m_text, m_textSize); }
long long cXML::toLongLong() const { return converted<long long>(m_text, m_textSize); }
cVector2 cXML::toVector2() const { return converted<cVector2>(m_text, m_textSize); }
bool cXML::toBool() const { return converted<bool>(m_text, m_textSize); }

// Reads hexadecimal digits as ARGB. Only the low 32 bits are used, so "1FF000000" gives
// 0xFF000000. Text that isn't a number gives the all-zero colour.
cColor cXML::toColor() const
{
    cColor color(0, 0, 0, 0);
    std::wistringstream in(getText());
    // Keeps digit grouping of the program's global locale out of the parsing.
    in.imbue(std::locale::classic());
    unsigned long long value = 0;
    if (in >> std::hex >> value)
        color.fromARGB(static_cast<uint32_t>(value));
    return color;
}

// ---- attributes ----------------------------------------------------------------------------

const cWString& cXML::getAttribute(const cString& name) const
{
    const sAttribute* found = findAttribute(name);
    return found ? attributeValue(static_cast<size_t>(found - m_attributes)) : cWString::emptyStr();
}

const cWString& cXML::getAttribute(const char* name) const
{
    // Checked first because a string view can't be built from a null pointer.
    if (!name)
        return cWString::emptyStr();
    const sAttribute* found = findAttribute(name);
    return found ? attributeValue(static_cast<size_t>(found - m_attributes)) : cWString::emptyStr();
}

iXML::AttributeIterator cXML::getAttribute(size_t index) const
{
    // An index past the end is cut to the count, so 9 on a node with four attributes gives the end
    // position.
    return AttributeIterator(this, std::min<size_t>(index, m_attributeCount));
}

// Decodes every value and copies it. The table is sorted already, so each entry goes at the end of
// the map without a search.
iXML::Attributes cXML::getAttributes() const
{
    Attributes copy;
    for (uint32_t i = 0; i < m_attributeCount; ++i)
        copy.emplace_hint(copy.end(), *m_attributes[i].name, attributeValue(i));
    return copy;
}

// ---- dump ------------------------------------------------------------------------------------

void cXML::dump() const
{
    dumpAt(0);
}

// The parent logs a child's tag without closing it. The child then adds its attributes and the
// closing bracket, and the parent writes the end tag after the child's subtree. At depth 0 this
// method plays the parent's part with "root".
void cXML::dumpAt(int depth) const
{
    if (depth == 0) {
        // Both counts cover the top node only, not the nodes below it.
        Platform::log("Total tags=%d  attributes=%d", static_cast<int>(m_children.size()),
                      static_cast<int>(m_attributeCount));
        Platform::log("<?xml version='1.0' encoding='utf-8'?><root");
    }
    for (uint32_t i = 0; i < m_attributeCount; ++i)
        Platform::log("%s='%s'", m_attributes[i].name->c_str(), cString(attributeValue(i)).c_str());
    Platform::log(">");
    for (const auto& child : m_children) {
        Platform::log("<%s ", child.first.c_str());
        static_cast<const cXML*>(child.second)->dumpAt(depth + 1);
        Platform::log("</%s>", child.first.c_str());
    }
    if (depth == 0) {
        Platform::log("</root>");
        Platform::log("- End of xml dump -------------");
    }
}

} // namespace Engine
