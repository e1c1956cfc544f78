#include "iHttpTransport.h"

#include "Platform.h"

#include <rapidjson/error/en.h>

#include <cstring>
#include <utility>
#include <vector>

namespace Engine {

namespace {

// Builds the document from the reader's events as Document::Parse does, with
// its pending values in a std::vector instead of RapidJSON's stack.
class cDomBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, cDomBuilder> {
public:
    explicit cDomBuilder(rapidjson::Document::AllocatorType& allocator) : m_allocator(allocator) {}

    bool Null() { return push(rapidjson::Value()); }
    bool Bool(bool b) { return push(rapidjson::Value(b)); }
    bool Int(int i) { return push(rapidjson::Value(i)); }
    bool Uint(unsigned u) { return push(rapidjson::Value(u)); }
    bool Int64(int64_t i) { return push(rapidjson::Value(i)); }
    bool Uint64(uint64_t u) { return push(rapidjson::Value(u)); }
    bool Double(double d) { return push(rapidjson::Value(d)); }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return push(rapidjson::Value(text, length, m_allocator));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return String(text, length, copy); }

    bool StartObject() { return ++m_depth <= kMaxJsonDepth; }
    bool EndObject(rapidjson::SizeType members)
    {
        --m_depth;
        rapidjson::Value object(rapidjson::kObjectType);
        const size_t first = m_values.size() - 2 * static_cast<size_t>(members);
        for (size_t i = first; i < m_values.size(); i += 2)
            object.AddMember(m_values[i], m_values[i + 1], m_allocator);
        m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(first), m_values.end());
        return push(std::move(object));
    }
    bool StartArray() { return ++m_depth <= kMaxJsonDepth; }
    bool EndArray(rapidjson::SizeType elements)
    {
        --m_depth;
        rapidjson::Value array(rapidjson::kArrayType);
        array.Reserve(elements, m_allocator);
        const size_t first = m_values.size() - elements;
        for (size_t i = first; i < m_values.size(); ++i)
            array.PushBack(m_values[i], m_allocator);
        m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(first), m_values.end());
        return push(std::move(array));
    }

    rapidjson::Value& root() { return m_values.back(); }

private:
    bool push(rapidjson::Value&& value)
    {
        m_values.push_back(std::move(value));
        return true;
    }

    rapidjson::Document::AllocatorType& m_allocator;
    std::vector<rapidjson::Value> m_values;
    unsigned m_depth = 0;
};

} // namespace

rapidjson::ParseResult parseJsonText(const char* text, size_t length, rapidjson::Document& document)
{
    // In place, with the default number parsing, the reader keeps nothing on
    // its own stack either.
    std::vector<char> buffer(text, text + length);
    buffer.push_back('\0');
    rapidjson::InsituStringStream stream(buffer.data());
    rapidjson::Reader reader;
    cDomBuilder builder(document.GetAllocator());
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseDefaultFlags>(stream, builder);
    if (result)
        static_cast<rapidjson::Value&>(document) = builder.root();
    else
        document.SetNull();
    return result;
}

bool parseJsonResponse(const HttpBody& body, rapidjson::Document& document)
{
    // The length-bounded parse reads no byte past the body. It would stop at
    // a zero byte; JSON has none, so one is refused rather than what follows
    // it ignored.
    if (!body.empty() && std::memchr(body.data(), 0, body.size())) {
        Platform::log("(WW) JSON parse error:zero byte in the body");
        document.SetNull();
        return false;
    }
    const rapidjson::ParseResult result =
        parseJsonText(reinterpret_cast<const char*>(body.data()), body.size(), document);
    if (!result) {
        Platform::log("(WW) JSON parse error:%s (at byte %zu)", rapidjson::GetParseError_En(result.Code()),
                      result.Offset());
        return false;
    }
    if (document.IsObject()) {
        const auto member = document.FindMember("errorCode");
        if (member != document.MemberEnd()) {
            // The error body itself may carry what the server knows of the
            // player: only the code is logged.
            if (member->value.IsInt64())
                Platform::log("(WW) Srv response error: errorCode=%lld",
                              static_cast<long long>(member->value.GetInt64()));
            else
                Platform::log("(WW) Srv response error: errorCode");
            return false;
        }
    }
    return true;
}

} // namespace Engine
