/*
 * Turns the texts Facebook sends back into plain records. A JSON reader parses the text into a
 * document whose root must be an object, then copies members out through shared helpers that check
 * each type; when one refuses, the caller gets false and a blank result, not a half-filled one.
 * List answers go through one template that takes the item reader as a parameter. The remaining
 * functions work on plain text: they check ids, split a dialog's result URL into names and values,
 * and quote FQL literals. No state is kept between calls.
 */
#include "FacebookAnswers.h"

#include "iHttpTransport.h"

#include <rapidjson/document.h>

#include <algorithm>

namespace facebook {

namespace {

using Value = rapidjson::Value;

bool parse(const std::string& json, rapidjson::Document& document)
{
    return !Engine::parseJsonText(json.c_str(), json.size(), document).IsError() && document.IsObject();
}

// A text member: absent leaves out empty; a number reads as its decimal text.
bool readText(const Value& object, const char* name, std::string& out, bool numberAllowed = false)
{
    // Cleared first, so an absent or null member gives empty text and not the value of an earlier
    // read.
    out.clear();
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd() || it->value.IsNull())
        return true;
    const Value& value = it->value;
    if (value.IsString()) {
        out.assign(value.GetString(), value.GetStringLength());
        return true;
    }
    // Unsigned is tried first to cover ids above the signed range, which leaves negatives for the
    // next branch. A fraction such as 1.5 matches neither and is refused.
    if (numberAllowed && value.IsUint64()) {
        out = std::to_string(value.GetUint64());
        return true;
    }
    if (numberAllowed && value.IsInt64()) {
        out = std::to_string(value.GetInt64());
        return true;
    }
    return false;
}

// "picture": an object whose "data" is an object with a text "url".
bool readPicture(const Value& object, std::string& out)
{
    out.clear();
    const auto it = object.FindMember("picture");
    if (it == object.MemberEnd() || it->value.IsNull())
        return true;
    if (!it->value.IsObject())
        return false;
    const auto data = it->value.FindMember("data");
    // A picture without "data" counts as no picture, but "data" of another type refuses the whole
    // record.
    if (data == it->value.MemberEnd())
        return true;
    return data->value.IsObject() && readText(data->value, "url", out);
}

bool readUser(const Value& object, sFacebookUser& out)
{
    // The chain stops at the first bad member and may leave earlier fields filled; parseUser and
    // readList throw such a record away.
    out = sFacebookUser(sFacebookUser::OTHER);
    return object.IsObject() && readText(object, "id", out.id, true) && readText(object, "name", out.name) &&
           readText(object, "email", out.email) && readPicture(object, out.picture);
}

// The result points into the document and is valid only as long as it lives.
const Value* dataList(const rapidjson::Document& document)
{
    const auto it = document.FindMember("data");
    return it != document.MemberEnd() && it->value.IsArray() ? &it->value : nullptr;
}

// Every item of "data" read by read(item, value); any bad item refuses the list.
template <class T, class Read>
bool readList(const std::string& json, std::vector<T>& out, Read read)
{
    out.clear();
    rapidjson::Document document;
    // The document has to stay in this scope until the loop ends, since list points into it. An
    // empty array is a success with no items.
    const Value* list = parse(json, document) ? dataList(document) : nullptr;
    if (!list)
        return false;
    for (const Value& item : list->GetArray()) {
        T value;
        if (!read(item, value)) {
            out.clear();
            return false;
        }
        out.push_back(value);
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Escapes that are not two hex digits stay as they are.
std::string percentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist, so a trailing "%4" is copied unchanged. "%5B" gives 5 * 16 + 11
        // = 91, the character "[".
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

bool isUsableId(const std::string& id)
{
    return id == "me" ||
           (!id.empty() && id.size() <= 32 && id.find_first_not_of("0123456789") == std::string::npos);
}

bool parseUser(const std::string& json, sFacebookUser& out)
{
    rapidjson::Document document;
    if (parse(json, document) && readUser(document, out))
        return true;
    out = sFacebookUser(sFacebookUser::OTHER);
    return false;
}

bool parseUsers(const std::string& json, std::vector<sFacebookUser>& out)
{
    return readList(json, out, readUser);
}

bool parseFqlUsers(const std::string& json, sFacebookUser::eUserType type, std::vector<sFacebookUser>& out)
{
    return readList(json, out, [type](const Value& item, sFacebookUser& user) {
        user = sFacebookUser(type);
        return item.IsObject() && readText(item, "uid", user.id, true) && readText(item, "name", user.name) &&
               readText(item, "pic_square", user.picture);
    });
}

bool parseGroup(const std::string& json, sFacebookGroup& out)
{
    out = sFacebookGroup();
    rapidjson::Document document;
    bool ok = parse(json, document) && readText(document, "id", out.id, true) &&
              readText(document, "name", out.name) && readText(document, "link", out.link) &&
              readPicture(document, out.picture);
    if (ok) {
        const auto likes = document.FindMember("likes");
        if (likes != document.MemberEnd()) {
            // An absent count keeps the default of the group, while null, text or a number too big
            // for int refuses the group.
            ok = likes->value.IsInt();
            if (ok)
                out.likes = likes->value.GetInt();
        }
    }
    if (!ok)
        out = sFacebookGroup();
    return ok;
}

bool parseLiked(const std::string& json, const std::string& pageId, bool& liked)
{
    std::vector<std::string> ids;
    const bool read = readList(json, ids, [](const Value& item, std::string& id) {
        return item.IsObject() && readText(item, "id", id, true);
    });
    // An item without an id adds empty text to ids, so an empty page id must be ruled out before
    // the search.
    liked = read && !pageId.empty() && std::find(ids.begin(), ids.end(), pageId) != ids.end();
    return read;
}

bool parseAppRequests(const std::string& json, std::vector<sAppRequest>& out)
{
    return readList(json, out, [](const Value& item, sAppRequest& request) {
        if (!item.IsObject() || !readText(item, "id", request.id, true))
            return false;
        const auto from = item.FindMember("from");
        if (from != item.MemberEnd() && !from->value.IsNull() &&
            (!from->value.IsObject() || !readText(from->value, "id", request.from, true)))
            return false;
        // Tells empty text, which counts as data, from an absent or null member. HasMember goes
        // first because rapidjson's operator[] requires the member to exist.
        request.hasData = item.HasMember("data") && !item["data"].IsNull();
        return readText(item, "data", request.data);
    });
}

std::map<std::string, std::string> decodeDialogQuery(const std::string& url)
{
    std::map<std::string, std::string> out;
    const size_t mark = url.find('?');
    if (mark == std::string::npos)
        return out;
    std::string query = url.substr(mark + 1);
    // The fragment is cut before decoding, so an escaped "%23" stays in the query. Decoding before
    // the split turns "to%5B0%5D=5" into the name "to[0]", the form dialogRecipients looks up.
    query = percentDecode(query.substr(0, query.find('#')));
    size_t start = 0;
    // The last piece ends at size(), which moves start to size() + 1 and ends the loop.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string piece = query.substr(start, end - start);
        if (!piece.empty()) {
            const size_t equals = piece.find('=');
            const std::string name = piece.substr(0, equals);
            // A piece without "=" becomes a name with an empty value. The second decoding turns a
            // value sent as "%2541" first into "%41" and then into "A".
            out[name] = equals == std::string::npos ? std::string() : percentDecode(piece.substr(equals + 1));
        }
        start = end + 1;
    }
    return out;
}

std::string dialogRecipients(const std::map<std::string, std::string>& query)
{
    std::string out;
    for (size_t i = 0; i < query.size(); ++i) {
        // Stops at the first gap: with "to[0]" and "to[2]" present, only the first is returned.
        const auto it = query.find("to[" + std::to_string(i) + "]");
        if (it == query.end())
            break;
        out += (i ? "," : "") + it->second;
    }
    return out;
}

std::string quoteFqlLiteral(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        // The backslash is escaped too, or one at the end of the text would swallow the closing
        // quote. The text it's becomes 'it\'s'.
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

} // namespace facebook
