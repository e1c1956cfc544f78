// The purchase journal lies in the writable folder and is outside input: its
// bytes are the text of an existing journal to which one entry is appended.
// Whatever it holds, the result is a JSON object whose last member is the
// purchases array ending with the new entry.

#include "iHttpTransport.h"
#include "store/cTransactions.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    bool damaged = false;
    const std::string text = cTransactions::appendJournalEntry(input, "Package3", "4.99", "2014:3:7:9:5:12", &damaged);
    rapidjson::Document root;
    if (!Engine::parseJsonText(text.data(), text.size(), root) || !root.IsObject() || root.MemberCount() == 0)
        std::abort();
    const auto& last = (root.MemberEnd() - 1);
    if (std::strcmp(last->name.GetString(), "purchases") != 0 || !last->value.IsArray() || last->value.Empty())
        std::abort();
    const auto& entry = last->value[last->value.Size() - 1];
    if (!entry.IsObject() || !entry.HasMember("purchase_id") || !entry["purchase_id"].IsString() ||
        std::strcmp(entry["purchase_id"].GetString(), "Package3") != 0)
        std::abort();
    if (damaged && text.find("\"version\":1,") != 1)
        std::abort();
    return 0;
}
