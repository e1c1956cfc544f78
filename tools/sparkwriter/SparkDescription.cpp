// The XML form of an effect description (format in SparkWriter.h).

#include "SparkWriter.h"

#include <expat.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <type_traits>

namespace sparkwriter {

namespace {

// --- a small element tree ---

struct Element {
    std::string tag;
    std::map<std::string, std::string> attributes;
    // Held by pointer, so an Element keeps its address when this vector grows; TreeBuilder::open
    // relies on that.
    std::vector<std::unique_ptr<Element>> children;
    // Character data directly inside this element, joined across its children; text inside a child
    // goes to that child.
    std::string text;
    // Line of the start tag, quoted by fail() in error messages.
    int line = 0;
};

// Builds the Element tree from expat's callbacks. The root owns everything, and open is a stack of
// borrowed pointers from the root down to the element being read, so its back is the parent of the
// next child and the receiver of text.
struct TreeBuilder {
    std::unique_ptr<Element> root;
    std::vector<Element*> open;
    XML_Parser parser = nullptr;
    // The 65th nested element is refused. The limit also bounds the recursion when the tree is
    // destroyed.
    static constexpr size_t kMaxDepth = 64;
    bool tooDeep = false;

    static void start(void* data, const XML_Char* name, const XML_Char** attrs)
    {
        auto* self = static_cast<TreeBuilder*>(data);
        if (self->open.size() >= kMaxDepth) {
            self->tooDeep = true;
            // XML_FALSE makes the stop final, so XML_Parse returns an error; tooDeep lets
            // parseTree tell this case from a syntax error and word it properly.
            XML_StopParser(self->parser, XML_FALSE);
            return;
        }
        auto element = std::make_unique<Element>();
        element->tag = name;
        element->line = int(XML_GetCurrentLineNumber(self->parser));
        // Expat passes names and values alternately in one array that ends with a null pointer.
        for (int i = 0; attrs[i]; i += 2)
            element->attributes[attrs[i]] = attrs[i + 1];
        // Taken before the element is moved into its owner, because the unique_ptr is empty
        // afterwards.
        Element* raw = element.get();
        if (self->open.empty())
            self->root = std::move(element);
        else
            self->open.back()->children.push_back(std::move(element));
        self->open.push_back(raw);
    }

    static void end(void* data, const XML_Char*)
    {
        static_cast<TreeBuilder*>(data)->open.pop_back();
    }

    // Expat may deliver one run of text in several pieces, none of them null-terminated, so each
    // is appended by length.
    static void text(void* data, const XML_Char* s, int length)
    {
        auto* self = static_cast<TreeBuilder*>(data);
        if (!self->open.empty())
            self->open.back()->text.append(s, size_t(length));
    }
};

// Runs the whole text through expat in one call and hands over the finished tree. Anything short
// of a well-formed document throws SparkWriterError, and the unique_ptr frees the parser on those
// paths as well.
std::unique_ptr<Element> parseTree(const std::string& xml)
{
    TreeBuilder builder;
    // Naming the encoding here overrides whatever the document's XML declaration says.
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
    if (!parser)
        throw SparkWriterError("cannot create the XML parser");
    builder.parser = parser.get();
    XML_SetUserData(parser.get(), &builder);
    XML_SetElementHandler(parser.get(), TreeBuilder::start, TreeBuilder::end);
    XML_SetCharacterDataHandler(parser.get(), TreeBuilder::text);
    // XML_Parse takes its length as an int, so a longer text could not be passed in one call.
    if (xml.size() > size_t(std::numeric_limits<int>::max()))
        throw SparkWriterError("description too large");
    // XML_TRUE marks this as the last piece of input, which turns an unclosed element at the end
    // into an error.
    if (XML_Parse(parser.get(), xml.data(), int(xml.size()), XML_TRUE) != XML_STATUS_OK) {
        if (builder.tooDeep)
            throw SparkWriterError("line " + std::to_string(XML_GetCurrentLineNumber(parser.get()))
                                   + ": elements nested too deeply");
        throw SparkWriterError("line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": "
                               + XML_ErrorString(XML_GetErrorCode(parser.get())));
    }
    if (!builder.root)
        throw SparkWriterError("no root element");
    return std::move(builder.root);
}

// --- values ---

[[noreturn]] void fail(const Element& e, const std::string& message)
{
    throw SparkWriterError("line " + std::to_string(e.line) + ": <" + e.tag + "> " + message);
}

// Strips blanks, tabs and line ends from both ends; text made only of these becomes empty.
std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Splits at whitespace and at the given separators.
std::vector<std::string> split(const std::string& s, const char* separators = " \t\r\n,")
{
    std::vector<std::string> out;
    size_t i = 0;
    // A run of separators counts as one, so "1, 2,,3" gives three parts and none of them is empty.
    // Empty or all-separator text gives no parts.
    while (i < s.size()) {
        size_t b = s.find_first_not_of(separators, i);
        if (b == std::string::npos)
            break;
        size_t e = s.find_first_of(separators, b);
        if (e == std::string::npos)
            e = s.size();
        out.push_back(s.substr(b, e - b));
        i = e;
    }
    return out;
}

// True only if the whole trimmed text is one number, so "1.5x" and empty text fail. from_chars
// ignores the locale, which keeps the decimal point a point everywhere.
bool toFloat(const std::string& text, float& out)
{
    const std::string t = trim(text);
    if (t.empty())
        return false;
    const char* first = t.data();
    // from_chars does not accept a leading plus sign, so it is skipped by hand.
    if (*first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, t.data() + t.size(), out);
    return ec == std::errc() && end == t.data() + t.size();
}

// Reads a decimal or 0x number with an optional sign: "-0x10" gives -16, and "010" is decimal ten.
// The magnitude may reach 2^32, just past the 32-bit types, and callers narrow the range to the
// type they need.
bool toInt64(const std::string& text, int64_t& out)
{
    const std::string t = trim(text);
    if (t.empty())
        return false;
    const char* p = t.data();
    const char* end = t.data() + t.size();
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    int base = 10;
    // A bare "0x" is too short to count as hexadecimal; it is read as decimal, stops at the x and
    // is refused.
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint64_t value = 0;
    auto [stop, ec] = std::from_chars(p, end, value, base);
    // The sign was consumed above and from_chars takes none for an unsigned type, so "--5" fails
    // here. The cap on the magnitude keeps the negation below from overflowing.
    if (ec != std::errc() || stop != end || p == end || value > uint64_t(0xFFFFFFFFu) + 1)
        return false;
    out = negative ? -int64_t(value) : int64_t(value);
    return true;
}

// Reads the attributes of one element; names not taken are reported by done().
class Attrs {
public:
    // Keeps a reference, so the element must outlive this object.
    explicit Attrs(const Element& e) : m_E(e) {}

    // Does not mark the attribute as taken; a caller that only asks has() would still see done()
    // complain about it.
    bool has(const char* name) const { return m_E.attributes.count(name) != 0; }

    // The other readers come through here, so this is where a name gets marked as taken. Returns
    // null for an absent attribute; otherwise the pointer refers to the element's own string and
    // lives as long as the tree.
    const std::string* raw(const char* name)
    {
        auto it = m_E.attributes.find(name);
        if (it == m_E.attributes.end())
            return nullptr;
        m_Used.insert(name);
        return &it->second;
    }

    // An absent attribute leaves out as it was, so the defaults of the description structs stand.
    // The typed readers below follow the same rule.
    void text(const char* name, std::string& out)
    {
        if (const std::string* v = raw(name))
            out = *v;
    }

    void number(const char* name, float& out)
    {
        if (const std::string* v = raw(name))
            if (!toFloat(*v, out))
                bad(name, *v);
    }

    void integer(const char* name, int32_t& out)
    {
        if (const std::string* v = raw(name)) {
            int64_t n = 0;
            // The parsed number can lie outside int32_t, so the range is tested before the cast;
            // 3000000000 is refused here but accepted by unsignedInt().
            if (!toInt64(*v, n) || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
                bad(name, *v);
            out = int32_t(n);
        }
    }

    void unsignedInt(const char* name, uint32_t& out)
    {
        if (const std::string* v = raw(name)) {
            int64_t n = 0;
            if (!toInt64(*v, n) || n < 0 || n > int64_t(0xFFFFFFFFu))
                bad(name, *v);
            out = uint32_t(n);
        }
    }

    void boolean(const char* name, bool& out)
    {
        if (const std::string* v = raw(name)) {
            // The words are case-sensitive: "true" is accepted, "True" is a bad value.
            const std::string t = trim(*v);
            if (t == "1" || t == "true" || t == "yes")
                out = true;
            else if (t == "0" || t == "false" || t == "no")
                out = false;
            else
                bad(name, *v);
        }
    }

    // A fixed number of floats ("a,b,c" or "a b c").
    template <size_t N>
    void floats(const char* name, std::array<float, N>& out)
    {
        if (const std::string* v = raw(name)) {
            std::vector<std::string> parts = split(*v);
            // The count must match exactly, so a three-part attribute given two numbers is an
            // error and not a partial update.
            if (parts.size() != N)
                fail(m_E, std::string("attribute ") + name + " needs " + std::to_string(N) + " numbers");
            for (size_t i = 0; i < N; ++i)
                if (!toFloat(parts[i], out[i]))
                    bad(name, *v);
        }
    }

    template <size_t N>
    void words(const char* name, std::array<uint32_t, N>& out)
    {
        if (const std::string* v = raw(name)) {
            std::vector<std::string> parts = split(*v);
            // Unlike floats(), fewer numbers are fine: with N = 5, "7 8" sets the first two words
            // and leaves the other three at their previous values.
            if (parts.size() > N)
                fail(m_E, std::string("attribute ") + name + " takes at most " + std::to_string(N) + " numbers");
            for (size_t i = 0; i < parts.size(); ++i) {
                int64_t n = 0;
                // Both signed and unsigned spellings of a 32-bit word are allowed; the cast below
                // wraps negatives, so -1 is stored as 0xFFFFFFFF.
                if (!toInt64(parts[i], n) || n < std::numeric_limits<int32_t>::min() || n > int64_t(0xFFFFFFFFu))
                    bad(name, *v);
                out[i] = uint32_t(n);
            }
        }
    }

    // A name from a list, or its index.
    void choice(const char* name, int32_t& out, std::initializer_list<const char*> names)
    {
        if (const std::string* v = raw(name)) {
            const std::string t = trim(*v);
            int32_t index = 0;
            // The position in the list is the stored value: with "birth", "death" the text "death"
            // gives 1. Reordering a caller's list therefore changes what existing descriptions
            // mean.
            for (const char* n : names) {
                if (t == n) {
                    out = index;
                    return;
                }
                ++index;
            }
            int64_t n = 0;
            if (!toInt64(t, n) || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
                bad(name, *v);
            out = int32_t(n);
        }
    }

    // Every attribute must have been read.
    void done() const
    {
        // Call it after the last read, since an attribute not yet asked for counts as unknown. It
        // is what turns a misspelt attribute into an error and not a silently kept default.
        for (const auto& [name, value] : m_E.attributes)
            if (!m_Used.count(name))
                fail(m_E, "has no attribute '" + name + "'");
    }

    [[noreturn]] void bad(const char* name, const std::string& value) const
    {
        fail(m_E, std::string("attribute ") + name + ": bad value '" + value + "'");
    }

private:
    const Element& m_E;
    // Names that raw() was asked for and found on the element.
    std::set<std::string> m_Used;
};

// Turns pairs of hex digits into bytes, high digit first. Whitespace and commas are skipped
// wherever they stand, even inside a pair, so "A 5" and "a5" both give the byte 165.
std::vector<uint8_t> readHex(const Element& e, const std::string& text)
{
    std::vector<uint8_t> out;
    // Holds the first digit of a pair while waiting for the second; -1 means none is pending.
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',')
            continue;
        else
            fail(e, "hex: bad character");
        if (high < 0) {
            high = v;
        } else {
            out.push_back(uint8_t(high * 16 + v));
            high = -1;
        }
    }
    // A digit still pending at the end has no partner.
    if (high >= 0)
        fail(e, "hex: odd number of digits");
    return out;
}

// Turns the element tree into a SparkDescription by recursive descent. Each method reads its
// element's attributes, calls done(), then goes through the children and refuses tags it does not
// know. Use one Parser per description, because the shape names collected by run() stay in it.
class Parser {
public:
    explicit Parser(std::string baseDirectory) : m_Base(std::move(baseDirectory)) {}

    // Reads the children in two passes: shapes with their ids first, then everything else.
    // Repeated emitters are appended in file order, while meshes and trailer may each appear once.
    SparkDescription run(const Element& root)
    {
        if (root.tag != "spark")
            fail(root, "root element must be <spark>");
        SparkDescription d;
        Attrs a(root);
        a.unsignedInt("version", d.version);
        a.unsignedInt("signature", d.signature);
        a.done();

        // Shapes first, so layers may name them wherever they appear.
        for (const auto& child : root.children)
            if (child->tag == "shape")
                d.shapes.push_back(shape(*child));
        // layer() looks names up in this map, so it must be full before the second pass. If two
        // shapes share a name, the later id is used.
        for (const Shape& s : d.shapes)
            m_ShapeIds[s.name] = s.id;
        bool meshesSeen = false, trailerSeen = false;
        for (const auto& child : root.children) {
            const Element& c = *child;
            // Already handled by the first pass; without this skip the shape would reach the
            // unknown-tag error at the end.
            if (c.tag == "shape")
                continue;
            if (c.tag == "emitter") {
                d.emitters.push_back(emitter(c, 0));
            } else if (c.tag == "meshes") {
                if (meshesSeen)
                    fail(c, "appears twice");
                meshesSeen = true;
                d.meshes = meshes(c);
            } else if (c.tag == "trailer") {
                if (trailerSeen)
                    fail(c, "appears twice");
                trailerSeen = true;
                Attrs t(c);
                t.words("words", d.trailer);
                t.done();
                // Checked by hand, as no loop here visits the trailer's children.
                noChildren(c);
            } else {
                fail(c, "is not known here");
            }
        }
        return d;
    }

private:
    // For elements that must be leaves. The error is raised on the first child, so the message
    // shows the child's tag and line and not the parent's.
    static void noChildren(const Element& e)
    {
        if (!e.children.empty())
            fail(*e.children.front(), "is not known here");
    }

    // Gets an element's image from a file or from inline hex; with neither attribute the result is
    // empty. It works on the caller's Attrs so that image and hex count as taken there, which
    // means the caller must call done() only afterwards.
    std::vector<uint8_t> imageBytes(const Element& e, Attrs& a)
    {
        const std::string* file = a.raw("image");
        const std::string* hex = a.raw("hex");
        if (file && hex)
            fail(e, "takes image or hex, not both");
        if (hex)
            return readHex(e, *hex);
        if (!file)
            return {};
        std::string path = *file;
        // A relative path is joined to the base directory: base "fx" and image "a.png" open
        // "fx/a.png". A path starting with '/' or an empty base leaves it as written.
        if (!m_Base.empty() && !path.empty() && path[0] != '/')
            path = m_Base + "/" + path;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            fail(e, "cannot read image file '" + path + "'");
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Shape shape(const Element& e)
    {
        Shape s;
        Attrs a(e);
        a.text("name", s.name);
        a.integer("id", s.id);
        a.text("atlas", s.atlas);
        a.unsignedInt("loops", s.loops);
        a.number("rate", s.frameRate);
        a.boolean("reverse", s.reverse);
        a.boolean("pingpong", s.pingPong);
        a.boolean("random_start", s.randomStart);
        a.done();
        for (const auto& child : e.children) {
            const Element& c = *child;
            if (c.tag != "frame")
                fail(c, "is not known here");
            // Frames and an atlas exclude each other. The atlas attribute has been read by now, so
            // the first frame element already triggers the error.
            if (!s.atlas.empty())
                fail(c, "an atlas shape takes no frames");
            Frame f;
            Attrs fa(c);
            f.image = imageBytes(c, fa);
            fa.number("width", f.width);
            fa.number("height", f.height);
            fa.done();
            noChildren(c);
            s.frames.push_back(std::move(f));
        }
        return s;
    }

    // Reads a curve from exactly one of three sources: a constant value, a compact keys attribute,
    // or key child elements. The result has at least one key, in the order written, with no
    // sorting by time.
    static Curve curve(const Element& e)
    {
        Curve c;
        // Drops keys a default Curve may carry, so that only keys from the description count and
        // the emptiness test at the end means something.
        c.keys.clear();
        Attrs a(e);
        float constant = 0.0f;
        // Asked separately because number() gives no sign of whether the attribute was there; a
        // constant of 0 must still count as a source.
        bool hasValue = a.has("value");
        a.number("value", constant);
        a.boolean("smooth", c.smooth);
        const std::string* keys = a.raw("keys");
        a.done();
        // Children count as one source however many there are.
        int sources = (hasValue ? 1 : 0) + (keys ? 1 : 0) + (e.children.empty() ? 0 : 1);
        if (sources > 1)
            fail(e, "takes one of value, keys or <key> children");
        // A constant becomes a single key at time 0.
        if (hasValue)
            c.keys.push_back(Key{0.0f, constant, {}});
        if (keys) {
            // Only whitespace parts the pairs: "0:1 0.5:0" gives value 1 at time 0 and value 0 at
            // time 0.5. A comma between pairs would end up inside a number and be refused.
            for (const std::string& pair : split(*keys, " \t\r\n")) {
                size_t colon = pair.find(':');
                Key k;
                if (colon == std::string::npos || !toFloat(pair.substr(0, colon), k.time)
                    || !toFloat(pair.substr(colon + 1), k.value))
                    fail(e, "keys: bad pair '" + pair + "' (time:value)");
                c.keys.push_back(k);
            }
        }
        for (const auto& child : e.children) {
            const Element& k = *child;
            if (k.tag != "key")
                fail(k, "is not known here");
            Key key;
            Attrs ka(k);
            ka.number("time", key.time);
            ka.number("value", key.value);
            const char* names[5] = {"w1", "w2", "w3", "w4", "w5"};
            for (int i = 0; i < 5; ++i)
                ka.unsignedInt(names[i], key.words[size_t(i)]);
            ka.done();
            noChildren(k);
            c.keys.push_back(key);
        }
        if (c.keys.empty())
            fail(e, "has no key");
        return c;
    }

    // The colour counterpart of curve(), with the same three exclusive sources and the same demand
    // for at least one key. A constant must give all four channels, since floats() wants the exact
    // count.
    static ColorCurve colorCurve(const Element& e)
    {
        ColorCurve c;
        c.keys.clear();
        Attrs a(e);
        a.unsignedInt("repeat", c.repeat);
        a.boolean("random", c.randomPick);
        std::array<float, 4> constant{1, 1, 1, 1};
        bool hasValue = a.has("value");
        a.floats("value", constant);
        const std::string* keys = a.raw("keys");
        a.done();
        int sources = (hasValue ? 1 : 0) + (keys ? 1 : 0) + (e.children.empty() ? 0 : 1);
        if (sources > 1)
            fail(e, "takes one of value, keys or <key> children");
        if (hasValue)
            c.keys.push_back(ColorKey{0.0f, constant[0], constant[1], constant[2], constant[3]});
        if (keys) {
            // Items are parted by whitespace, so the commas stay inside each item and separate its
            // channels: "0.5:1,0,0,1" is opaque red at time 0.5. A blank after a comma would break
            // the item in two.
            for (const std::string& item : split(*keys, " \t\r\n")) {
                size_t colon = item.find(':');
                std::vector<std::string> rgba =
                    colon == std::string::npos ? std::vector<std::string>{} : split(item.substr(colon + 1), ",");
                ColorKey k;
                // The size test must come first: an item without a colon has an empty list here,
                // and the later tests index it up to 3.
                if (rgba.size() != 4 || !toFloat(item.substr(0, colon), k.time) || !toFloat(rgba[0], k.r)
                    || !toFloat(rgba[1], k.g) || !toFloat(rgba[2], k.b) || !toFloat(rgba[3], k.a))
                    fail(e, "keys: bad item '" + item + "' (time:r,g,b,a)");
                c.keys.push_back(k);
            }
        }
        for (const auto& child : e.children) {
            const Element& k = *child;
            if (k.tag != "key")
                fail(k, "is not known here");
            ColorKey key;
            Attrs ka(k);
            ka.number("time", key.time);
            ka.number("r", key.r);
            ka.number("g", key.g);
            ka.number("b", key.b);
            ka.number("a", key.a);
            ka.done();
            noChildren(k);
            c.keys.push_back(key);
        }
        if (c.keys.empty())
            fail(e, "has no key");
        return c;
    }

    // Reads an emitter with its layers and curves. Together with layer() it recurses, as a layer
    // may hold emitters again; run() starts at depth 0 and only layer() raises it.
    EmitterPrototype emitter(const Element& e, int depth)
    {
        // Depths 0 to 16 pass. An emitter at depth n is XML element number 2 + 2n from the root,
        // so depth 17 is the 36th level and this message appears well before the tree's own limit
        // of 64.
        if (depth > 16)
            fail(e, "child prototypes nested deeper than 16");
        EmitterPrototype p;
        Attrs a(e);
        a.text("name", p.name);
        a.floats("tint", p.tint);
        // Starts at zero and is copied back whether or not the attribute exists, so without one
        // the force is 0, 0 regardless of the struct's defaults.
        std::array<float, 2> force{0, 0};
        a.floats("force", force);
        p.forceX = force[0];
        p.forceY = force[1];
        a.boolean("uniform", p.uniform);
        a.integer("grid_x", p.gridX);
        // Placed between the two reads so that grid_y falls back to grid_x: grid_x="4" alone gives
        // 4 by 4, while an explicit grid_y still overrides it.
        p.gridY = p.gridX;
        a.integer("grid_y", p.gridY);
        a.boolean("reverse", p.reverse);
        a.boolean("both_sides", p.bothSides);
        a.choice("shape_kind", p.shapeKind, {"point", "line", "ellipse", "ellipse_area", "rectangle"});
        a.boolean("three_d", p.threeD);
        a.unsignedInt("flags", p.otherFlags);
        a.choice("attach", p.attachMode, {"birth", "death"});
        a.number("spare", p.spareValue);
        a.done();

        // Maps each curve's tag to the matching member of p through the table from
        // emitterCurves(), so a curve added there is accepted here too. The pointers refer to the
        // local p, which must stay in place while the map is in use.
        std::map<std::string, Curve*> curves;
        for (const EmitterCurve& c : emitterCurves())
            curves[c.name] = &(p.*c.member);
        std::set<std::string> seen;
        for (const auto& child : e.children) {
            const Element& c = *child;
            // Layers may repeat and keep their order, so they are handled before the duplicate
            // check that applies to curves.
            if (c.tag == "layer") {
                p.layers.push_back(layer(c, depth));
                continue;
            }
            auto it = curves.find(c.tag);
            if (it == curves.end())
                fail(c, "is not known here");
            if (!seen.insert(c.tag).second)
                fail(c, "appears twice");
            *it->second = curve(c);
        }
        return p;
    }

    // Reads one layer with its curves, its colour, its mesh references and its child emitters. The
    // depth is that of the emitter it belongs to and is only passed on, one higher, to the
    // children.
    LayerPrototype layer(const Element& e, int depth)
    {
        LayerPrototype l;
        Attrs a(e);
        a.text("name", l.name);
        if (const std::string* shape = a.raw("shape")) {
            int64_t id = 0;
            // Names win over numbers: with a shape named "7", the text "7" means that shape's id.
            // Otherwise a 32-bit number is stored as the id directly, without needing a shape
            // element for it.
            auto named = m_ShapeIds.find(*shape);
            if (named != m_ShapeIds.end())
                l.shapeId = named->second;
            else if (toInt64(*shape, id) && id >= std::numeric_limits<int32_t>::min()
                     && id <= std::numeric_limits<int32_t>::max())
                l.shapeId = int32_t(id);
            else
                fail(e, "attribute shape: no shape named '" + *shape + "'");
        }
        a.boolean("additive", l.additive);
        a.boolean("alpha_source", l.alphaSource);
        a.choice("rotation_mode", l.rotationMode, {"aligned", "random", "fixed"});
        a.integer("rotation_angle", l.rotationAngle);
        a.boolean("flip_u", l.flipU);
        a.boolean("flip_v", l.flipV);
        a.boolean("burst_once", l.burstOnce);
        a.integer("burst_count", l.burstCount);
        a.boolean("ageless", l.ageless);
        a.boolean("random_spin", l.randomSpin);
        a.boolean("random_orbit", l.randomOrbit);
        a.boolean("separate_y", l.separateY);
        a.boolean("reserved_flag", l.reservedFlag);
        a.number("follow", l.follow);
        a.boolean("reverse_order", l.reverseOrder);
        a.integer("orientation", l.orientation);
        // As with force in emitter(), the zeros here replace the struct's defaults when rotation
        // is absent; pivot below works alike.
        std::array<float, 3> rotation{0, 0, 0};
        a.floats("rotation", rotation);
        l.rotationX = rotation[0];
        l.rotationY = rotation[1];
        l.rotationZ = rotation[2];
        std::array<float, 2> pivot{0, 0};
        a.floats("pivot", pivot);
        l.pivotX = pivot[0];
        l.pivotY = pivot[1];
        a.done();

        std::map<std::string, Curve*> curves;
        for (const LayerCurve& c : layerCurves())
            curves[c.name] = &(l.*c.member);
        std::set<std::string> seen;
        for (const auto& child : e.children) {
            const Element& c = *child;
            // Child emitters and mesh references may repeat, so both branches leave the loop turn
            // before the duplicate check.
            if (c.tag == "emitter") {
                l.children.push_back(emitter(c, depth + 1));
                continue;
            }
            if (c.tag == "mesh") {
                MeshReference m;
                Attrs ma(c);
                ma.unsignedInt("id", m.meshId);
                ma.unsignedInt("weight", m.weight);
                ma.number("scale", m.scale);
                ma.boolean("random_axis", m.randomAxis);
                ma.done();
                noChildren(c);
                l.meshes.push_back(m);
                continue;
            }
            if (!seen.insert(c.tag).second)
                fail(c, "appears twice");
            // Handled apart from the table because a ColorCurve is another type than the Curve
            // members it points to; the check above still limits it to one.
            if (c.tag == "color") {
                l.color = colorCurve(c);
                continue;
            }
            auto it = curves.find(c.tag);
            if (it == curves.end())
                fail(c, "is not known here");
            *it->second = curve(c);
        }
        return l;
    }

    // Reads an element's text as a flat list of numbers cut into groups of N: with N = 3, "0 0 0 1
    // 0 0" becomes two groups. Empty text gives no groups, and a count that does not divide by N
    // is an error.
    template <size_t N, class T>
    static std::vector<std::array<T, N>> groups(const Element& e)
    {
        noChildren(e);
        Attrs a(e);
        a.done();
        std::vector<std::string> parts = split(e.text);
        if (parts.size() % N != 0)
            fail(e, "needs groups of " + std::to_string(N) + " numbers");
        std::vector<std::array<T, N>> out(parts.size() / N);
        for (size_t i = 0; i < parts.size(); ++i) {
            // Number i lands in group i / N at place i % N; for N = 3 the fifth number (i = 4)
            // goes to group 1, place 1.
            T& target = out[i / N][i % N];
            bool ok;
            if constexpr (std::is_same_v<T, float>) {
                ok = toFloat(parts[i], target);
            } else {
                // Starts at 0 so that the cast below has a defined input even when parsing fails;
                // the failure itself is reported after the branches.
                int64_t n = 0;
                ok = toInt64(parts[i], n) && n >= 0 && n <= int64_t(0xFFFFFFFFu);
                target = T(n);
            }
            if (!ok)
                fail(e, "bad number '" + parts[i] + "'");
        }
        return out;
    }

    static MeshMap map(const Element& e)
    {
        MeshMap m;
        Attrs a(e);
        a.unsignedInt("image", m.imageId);
        a.words("words", m.words);
        a.done();
        noChildren(e);
        return m;
    }

    // Reads the mesh tables: images, materials, objects and entries, in any order and number. Ids
    // linking them are stored as plain numbers; unlike shapes, nothing here is looked up by name.
    Meshes meshes(const Element& e)
    {
        Meshes m;
        // The element takes no attributes, so any it carries is an error.
        Attrs(e).done();
        for (const auto& child : e.children) {
            const Element& c = *child;
            if (c.tag == "image") {
                MeshImage image;
                Attrs a(c);
                a.unsignedInt("id", image.id);
                a.text("name", image.name);
                // Must run before done(), because it takes the image and hex attributes.
                image.bytes = imageBytes(c, a);
                a.done();
                noChildren(c);
                m.images.push_back(std::move(image));
            } else if (c.tag == "material") {
                MeshMaterial material;
                Attrs a(c);
                a.unsignedInt("id", material.id);
                a.words("words", material.words);
                a.done();
                for (const auto& mapChild : c.children) {
                    // Picks the optional member the tag stands for, or null for an unknown tag.
                    // The optional doubles as the record of whether that map was already given.
                    std::optional<MeshMap>* slot = mapChild->tag == "map1" ? &material.map1
                        : mapChild->tag == "map2"                           ? &material.map2
                                                                            : nullptr;
                    if (!slot)
                        fail(*mapChild, "is not known here");
                    if (slot->has_value())
                        fail(*mapChild, "appears twice");
                    *slot = map(*mapChild);
                }
                m.materials.push_back(material);
            } else if (c.tag == "object") {
                m.objects.push_back(object(c));
            } else if (c.tag == "mesh") {
                MeshEntry entry;
                Attrs a(c);
                a.unsignedInt("id", entry.meshId);
                a.unsignedInt("object", entry.objectId);
                a.floats("scale", entry.scale);
                a.done();
                noChildren(c);
                m.entries.push_back(entry);
            } else {
                fail(c, "is not known here");
            }
        }
        return m;
    }

    // Reads one mesh object: its attributes, then vertices as triples of floats, faces as triples
    // of unsigned numbers, and any number of channels.
    static MeshObject object(const Element& e)
    {
        MeshObject o;
        Attrs a(e);
        a.unsignedInt("id", o.id);
        a.text("name", o.name);
        a.floats("matrix", o.matrix);
        a.unsignedInt("material", o.materialId);
        a.unsignedInt("kind", o.kind);
        a.done();
        for (const auto& child : e.children) {
            const Element& c = *child;
            if (c.tag == "vertices") {
                o.vertices = groups<3, float>(c);
            } else if (c.tag == "faces") {
                o.faces = groups<3, uint32_t>(c);
            } else if (c.tag == "channel") {
                // A channel brings its own faces beside its uv pairs, kept apart from the object's
                // faces.
                MeshChannel channel;
                Attrs(c).done();
                for (const auto& part : c.children) {
                    if (part->tag == "uv")
                        channel.uv = groups<2, float>(*part);
                    else if (part->tag == "faces")
                        channel.faces = groups<3, uint32_t>(*part);
                    else
                        fail(*part, "is not known here");
                }
                o.channels.push_back(std::move(channel));
            } else {
                fail(c, "is not known here");
            }
        }
        return o;
    }

    // Directory for relative image paths; empty means they are used as written.
    std::string m_Base;
    // Filled by run() after the first pass and read by layer().
    std::map<std::string, int32_t> m_ShapeIds;
};

} // namespace

// Parses in two steps, text to tree and tree to description, and throws SparkWriterError if either
// fails. The tree is held in root until run() returns, since Parser and Attrs only refer to its
// elements.
SparkDescription parseDescription(const std::string& xmlText, const std::string& baseDirectory)
{
    std::unique_ptr<Element> root = parseTree(xmlText);
    return Parser(baseDirectory).run(*root);
}

} // namespace sparkwriter
