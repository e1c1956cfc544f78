// The text parse through expat: elements, attributes, character data, and
// the copy references that fill an element from another one and merge the
// element's own content into the copy.

#include "cXML.h"

#include "Platform.h"
#include "iResourceManager.h"
#include "xml/XMLInternal.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace Engine {

namespace {

// Most nodes that copy references may add to one document.
constexpr size_t kMaxCopiedNodes = size_t(1) << 18;
// Largest piece handed to expat at once (its length is an int).
constexpr size_t kMaxPiece = size_t(1) << 30;

// A bad reference is just logged: the parse goes on and the element keeps its own content.
void logInvalidPath(const cWString& text)
{
    Platform::log("Invalid copy_path: %s", cString(text).c_str());
}

// Levels below and including the node, and the number of nodes below it.
void measure(const iXML& node, size_t& height, size_t& count)
{
    // The count is added to, not reset, so the outermost caller must pass zero, while the height
    // is overwritten. A node with two leaf children gives height 2 and count 2.
    size_t deepest = 0;
    for (auto it = node.childrenBegin(); it != node.childrenEnd(); ++it) {
        size_t childHeight = 0;
        measure(*it->second, childHeight, count);
        ++count;
        deepest = std::max(deepest, childHeight);
    }
    height = deepest + 1;
}

// Adds to the parent a copy of the node's attributes and children, without
// texts; every copied node is marked for merging.
void cloneTree(cXML& parent, const cString& tag, const iXML& source);

} // namespace

// Expat's callbacks drive a stack of open elements. m_elements and m_siblings grow and shrink
// together, and m_pending uses the same level index but keeps its buffers after a level closes. A
// start tag finds or creates its node, applies a copy reference, then sets its own attributes;
// text reaches the node at the end tag.
class cXMLTextParser {
public:
    cXMLTextParser(cXML& document, bool allowReferences)
        : m_document(document), m_allowReferences(allowReferences)
    {
    }
    // Frees the parser when an exception leaves parse early; the normal path has already set the
    // pointer to null.
    ~cXMLTextParser()
    {
        if (m_parser)
            XML_ParserFree(m_parser);
    }
    // A copy would free the same expat parser twice, and expat holds this object's address as its
    // user data.
    cXMLTextParser(const cXMLTextParser&) = delete;
    cXMLTextParser& operator=(const cXMLTextParser&) = delete;

    bool parse(const char* data, size_t size);

    // The merge mark makes later start tags below this child look for an existing child by tag and
    // position before they add a new one.
    static cXML& addCopy(cXML& parent, const cString& tag, const iXML& source)
    {
        cXML& child = *parent.addNewChild(tag);
        child.m_merge = true;
        child.copyAttributes(source);
        return child;
    }

private:
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL onEnd(void* self, const XML_Char* name);
    static void XMLCALL onText(void* self, const XML_Char* text, int length);

    void startElement(const char* name, const char** attributes);
    void endElement();
    void characters(const char* text, int length);
    void push(cXML* node);
    void pushIgnored() { push(nullptr); }
    // Hands the character data gathered at a level to its node.
    void flushText(size_t level);
    void stop(const cString& reason);

    void copyInto(cXML& node, const cWString& reference);
    const iXML* resolveDocument(const cString& file);
    bool isOpen(const iXML* node) const;

    cXML& m_document;
    const bool m_allowReferences;
    XML_Parser m_parser = nullptr;
    // The open elements; null for an ignored element.
    std::vector<cXML*> m_elements;
    // For each open element, the tag of its latest child and that child's position in the current
    // run of equal tags.
    std::vector<cXML::SiblingInfo> m_siblings;
    // Character data of each open level, kept until the element ends (one
    // allocation per text instead of one per piece); reused between elements.
    std::vector<cWString> m_pending;
    // Expat can still deliver a callback after a stop request, so the handlers test this flag
    // first.
    bool m_stopped = false;
    cString m_stopReason;
    // Summed over all references in this parse, so many small copies meet the same limit as one
    // large one.
    size_t m_copiedNodes = 0;
    cString m_tag;
};

namespace {

// Recursion depth is bounded by the caller, which measures the source before cloning.
void cloneTree(cXML& parent, const cString& tag, const iXML& source)
{
    cXML& node = cXMLTextParser::addCopy(parent, tag, source);
    for (auto it = source.childrenBegin(); it != source.childrenEnd(); ++it)
        cloneTree(node, it->first, *it->second);
}

} // namespace

// With references disallowed, "copy" and "remove" are stored as ordinary attributes.
bool cXML::parseText(const char* data, size_t size, bool allowReferences)
{
    cXMLTextParser parser(*this, allowReferences);
    return parser.parse(data, size);
}

bool cXMLTextParser::parse(const char* data, size_t size)
{
    // Empty input counts as success and leaves the document as it was.
    if (size == 0)
        return true;
    m_parser = XML_ParserCreate(nullptr);
    if (!m_parser) {
        getLastError() = "Cannot create the XML parser";
        return false;
    }
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, onStart, onEnd);
    XML_SetCharacterDataHandler(m_parser, onText);
    // No external DTD or parameter entities, ever; expat's amplification
    // limits against entity bombs stay at their defaults.
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);

    bool ok = true;
    size_t offset = 0;
    do {
        const size_t piece = std::min(size - offset, kMaxPiece);
        // Expat checks that the document is complete when it gets the last piece. A size of 2.5
        // GiB goes in as 1, 1 and 0.5 GiB, with just the third marked last.
        const bool last = offset + piece == size;
        if (XML_Parse(m_parser, data + offset, static_cast<int>(piece), last ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            ok = false;
            break;
        }
        offset += piece;
    } while (offset < size);

    // What the open elements gathered before an error stays theirs.
    for (size_t level = m_elements.size(); level-- > 0;)
        flushText(level);

    // A handler's own reason comes first, since expat would report merely that parsing was
    // aborted. The position has to be read before the parser is freed.
    if (!ok) {
        cString message = m_stopReason.empty() ? cString(XML_ErrorString(XML_GetErrorCode(m_parser)))
                                               : m_stopReason;
        message += " line " + cString(static_cast<long>(XML_GetCurrentLineNumber(m_parser)));
        message += " char " + cString(static_cast<long>(XML_GetCurrentColumnNumber(m_parser)));
        getLastError() = message;
    }
    XML_ParserFree(m_parser);
    m_parser = nullptr;
    m_elements.clear();
    m_siblings.clear();
    return ok;
}

void XMLCALL cXMLTextParser::onStart(void* self, const XML_Char* name, const XML_Char** attributes)
{
    auto* parser = static_cast<cXMLTextParser*>(self);
    if (parser->m_stopped)
        return;
    // Nothing may unwind through expat's frames.
    try {
        parser->startElement(name, attributes);
    } catch (...) {
        parser->stop("out of memory");
    }
}

void XMLCALL cXMLTextParser::onEnd(void* self, const XML_Char*)
{
    auto* parser = static_cast<cXMLTextParser*>(self);
    if (!parser->m_stopped)
        parser->endElement();
}

void XMLCALL cXMLTextParser::onText(void* self, const XML_Char* text, int length)
{
    auto* parser = static_cast<cXMLTextParser*>(self);
    if (parser->m_stopped)
        return;
    try {
        parser->characters(text, length);
    } catch (...) {
        parser->stop("out of memory");
    }
}

// XML_FALSE makes the stop final: XML_Parse returns an error, and parse then reports the reason
// stored here.
void cXMLTextParser::stop(const cString& reason)
{
    m_stopped = true;
    m_stopReason = reason;
    XML_StopParser(m_parser, XML_FALSE);
}

// Buffers of closed levels stay in m_pending, so a new element at that depth clears and reuses one
// instead of allocating.
void cXMLTextParser::push(cXML* node)
{
    m_elements.push_back(node);
    m_siblings.emplace_back();
    if (m_pending.size() < m_elements.size())
        m_pending.emplace_back();
    else
        m_pending[m_elements.size() - 1].clear();
}

void cXMLTextParser::flushText(size_t level)
{
    cWString& pending = m_pending[level];
    if (m_elements[level])
        m_elements[level]->appendText(pending.data(), pending.size());
    pending.clear();
}

void cXMLTextParser::startElement(const char* name, const char** attributes)
{
    // Returning without a push leaves the stack one short of expat's nesting; this is harmless
    // because the stop makes onEnd skip the matching end tag.
    if (m_elements.size() >= cXML::kMaxDepth) {
        stop("elements nested deeper than " + cString(static_cast<long>(cXML::kMaxDepth)));
        return;
    }
    xml::narrowUtf8Name(name, m_tag);

    const bool root = m_elements.empty();
    cXML* parent = root ? nullptr : m_elements.back();
    // A null parent is an ignored element, so everything below it is ignored too. The null entry
    // keeps the stack in step with the end tags.
    if (!root && !parent) {
        pushIgnored();
        return;
    }

    const char* copy = nullptr;
    bool remove = false;
    if (m_allowReferences) {
        // The presence of "remove" counts, not its value. It acts below a merged parent; elsewhere
        // it is dropped and the element is added as usual.
        for (const char** a = attributes; *a; a += 2) {
            if (std::strcmp(a[0], "copy") == 0)
                copy = a[1];
            else if (std::strcmp(a[0], "remove") == 0)
                remove = true;
        }
    }

    cXML* node = nullptr;
    if (root) {
        node = &m_document;
        node->m_tag = m_tag;
    } else {
        // The position restarts when the tag changes: children a, a, b, a get 1, 2, 1, 1. Below a
        // merged parent the fourth therefore addresses the first existing a again.
        cXML::SiblingInfo& level = m_siblings.back();
        if (level.tag == m_tag) {
            ++level.position;
        } else {
            level.tag = m_tag;
            level.position = 1;
        }
        if (parent->m_merge) {
            // Walks position - 1 steps through the children of this tag. With two existing
            // children, position 2 finds the second, and position 3 runs off the range, so a new
            // child is added.
            auto range = parent->m_children.equal_range(m_tag);
            auto found = range.first;
            for (int k = 1; found != range.second && k < level.position; ++k)
                ++found;
            // If the position matches an existing child, all children of this tag go, not just the
            // matched one. The position is then taken back, so the next sibling of the same tag
            // counts as if this element had not been there.
            if (remove) {
                if (found != range.second) {
                    for (auto it = range.first; it != range.second; ++it)
                        cXML::destroy(static_cast<cXML*>(it->second));
                    parent->m_children.erase(range.first, range.second);
                    parent->childrenChanged();
                }
                --level.position;
                pushIgnored();
                return;
            }
            if (found != range.second)
                node = static_cast<cXML*>(found->second);
        }
        if (!node)
            node = parent->addNewChild(m_tag);
    }

    // The copy comes before the element's own attributes, so that these override the copied ones.
    if (copy) {
        cWString reference;
        xml::appendUtf8Units(reference, copy, std::strlen(copy));
        copyInto(*node, reference);
    }

    size_t count = 0;
    for (const char** a = attributes; *a; a += 2)
        ++count;
    node->reserveAttributes(count);
    for (const char** a = attributes; *a; a += 2) {
        if (m_allowReferences && (std::strcmp(a[0], "copy") == 0 || std::strcmp(a[0], "remove") == 0))
            continue;
        node->setAttribute(a[0], a[1], std::strlen(a[1]));
    }

    // Pushed last: copyInto relies on the node not being on the stack yet when it works out the
    // depth.
    push(node);
}

void cXMLTextParser::endElement()
{
    if (!m_elements.empty()) {
        // Flushing must precede the pops, as flushText looks up the node by its level.
        flushText(m_elements.size() - 1);
        m_elements.pop_back();
        m_siblings.pop_back();
    }
}

void cXMLTextParser::characters(const char* text, int length)
{
    if (length <= 0)
        return;
    if (m_elements.empty()) {
        cWString units;
        xml::appendUtf8Units(units, text, static_cast<size_t>(length));
        m_document.appendText(units.data(), units.size());
    } else if (m_elements.back())
        xml::appendUtf8Units(m_pending[m_elements.size() - 1], text, static_cast<size_t>(length));
}

bool cXMLTextParser::isOpen(const iXML* node) const
{
    return std::find(m_elements.begin(), m_elements.end(), node) != m_elements.end();
}

const iXML* cXMLTextParser::resolveDocument(const cString& file)
{
    xml::sLoadContext& context = xml::loadContext();
    const cString key = xml::normalizeName(file);
    // A document still being built (a cycle across files) cannot be copied from.
    if (std::find(context.building.begin(), context.building.end(), key) != context.building.end())
        return nullptr;
    if (context.building.size() >= xml::kMaxDocumentNesting)
        return nullptr;

    // The nested load clears or sets the last-error text; this parse's own
    // outcome decides it.
    const cString lastError = getLastError();
    const iXML* document = nullptr;
    try {
        if (iResourceManager::m_this) {
            document = iResourceManager::m_this->getXML(file);
        } else {
            // Without a resource manager, documents are kept under their normalized name. A failed
            // load is kept as well, so later references get null without another attempt. The
            // iterator is taken from emplace because the nested load may itself add entries.
            auto it = context.direct.find(key);
            if (it == context.direct.end())
                it = context.direct.emplace(key, std::make_unique<cXML>(file)).first;
            if (it->second->isLoaded())
                document = it->second.get();
        }
    } catch (...) {
        // An exception here costs one reference; let through, it would reach onStart and stop the
        // whole parse.
        document = nullptr;
    }
    getLastError() = lastError;
    return document;
}

// Takes "file|path" or a plain path into this document. The path starts below the root, whose tag
// is not named, and an empty path selects the root itself. Until the checks have passed the node
// is untouched, so a refused reference leaves it as it was.
void cXMLTextParser::copyInto(cXML& node, const cWString& reference)
{
    const iXML* source = &m_document;
    size_t pathStart = 0;
    const size_t bar = reference.find(L'|');
    if (bar != cWString::npos) {
        source = resolveDocument(cString(cWString(reference.substr(0, bar))));
        if (!source) {
            logInvalidPath(reference);
            return;
        }
        // For "f.xml|a/b" the bar is at 5: the file is "f.xml" and the path starts at 6.
        pathStart = bar + 1;
    }

    std::vector<cWString> components;
    for (size_t pos = pathStart; pos < reference.size();) {
        // Both slashes separate, and empty parts are skipped, so "a//b\c" gives a, b, c. Without a
        // further separator, npos is cut to the string's size, which ends the loop.
        const size_t next = std::min(reference.find_first_of(L"/\\", pos), reference.size());
        if (next > pos)
            components.emplace_back(reference.substr(pos, next - pos));
        pos = next + 1;
    }

    const iXML* selected = source;
    for (const cWString& component : components) {
        iXML* child = nullptr;
        if (!selected->getChild(xml::narrowUnits(component.data(), component.size()), child)) {
            for (const cWString& c : components)
                logInvalidPath(c);
            return;
        }
        selected = child;
    }

    // Never the element itself or one of its open ancestors.
    if (selected == &node || isOpen(selected)) {
        logInvalidPath(reference);
        return;
    }
    size_t height = 0;
    size_t count = 0;
    measure(*selected, height, count);
    // The node is not on the stack yet, hence the + 1. The source's top level falls on the node
    // itself, hence the - 1 below: a source of height 2 copied into a node at depth 3 reaches
    // depth 4.
    const size_t depth = m_elements.size() + 1;
    if (depth + height - 1 > cXML::kMaxDepth || m_copiedNodes + count > kMaxCopiedNodes) {
        logInvalidPath(reference);
        return;
    }
    m_copiedNodes += count;

    // Copied before the node's children go: the source may lie below them.
    // The copies gather under a holder in the node's arena.
    std::unique_ptr<cXML, void (*)(cXML*)> holder(node.newNode(node.m_tag), &cXML::destroy);
    // Until the move below, the holder owns the copies and destroys them if cloning throws.
    for (auto it = selected->childrenBegin(); it != selected->childrenEnd(); ++it)
        cloneTree(*holder, it->first, *it->second);
    node.m_merge = true;
    // The attributes must be taken before deleteChildren, which may destroy the selected node when
    // it lies below this one. It must not be used after that.
    node.copyAttributes(*selected);
    node.deleteChildren();
    node.m_children = std::move(holder->m_children);
    // A moved-from container need not be empty. Clearing it keeps the holder's destruction from
    // reaching children that now belong to the node.
    holder->m_children.clear();
    node.childrenChanged();
    holder->childrenChanged();
    for (const auto& child : node.m_children)
        node.noteString(child.first);
}

} // namespace Engine
