/*
 * Holds a percent and a list of item texts for one of five kinds, and fills both from a server's
 * flat JSON array. The kind, fixed at construction from a number or a name, decides which keys add
 * items; contains then looks for an exact match.
 */
#include "cConfigureAction.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>

namespace {

int clampKind(int kind)
{
    // Out of range on either side gives the last kind: -1 and 7 both become 4.
    return kind >= 0 && kind <= 4 ? kind : 4;
}

int kindOf(const char* name)
{
    for (int i = 0; i < 5; ++i)
        if (name && std::strcmp(name, cConfigureAction::kNames[i]) == 0)
            return i;
    // A null or unknown name counts as kind 4.
    return 4;
}

} // namespace

// The base is built before m_kind, so the kind is clamped anew for each argument.
cConfigureAction::cConfigureAction(int kind)
    : cKeyedBonusAction(kNames[clampKind(kind)], std::string(kNames[clampKind(kind)]) + "_action"),
      m_kind(clampKind(kind))
{
}

cConfigureAction::cConfigureAction(const char* name, int percent, std::vector<std::string> items)
    : cKeyedBonusAction(name, std::string(name ? name : "") + "_action", percent), m_items(std::move(items)),
      m_kind(kindOf(name))
{
}

bool cConfigureAction::contains(const std::string& text) const
{
    return std::find(m_items.begin(), m_items.end(), text) != m_items.end();
}

void cConfigureAction::applyServerConfig(const rapidjson::Value& config)
{
    if (!config.IsArray())
        return;
    const rapidjson::SizeType size = config.Size();
    // Stops before a key without a value: of five elements, pairs 0-1 and 2-3 are read and element
    // 4 is ignored.
    for (rapidjson::SizeType i = 0; i + 1 < size; i += 2) {
        const rapidjson::Value& key = config[i];
        const rapidjson::Value& value = config[i + 1];
        if (!key.IsString())
            continue;
        const std::string name(key.GetString(), key.GetStringLength());
        if (name == "percent") {
            if (value.IsInt())
                m_percent = value.GetInt();
            continue;
        }
        if (!value.IsString())
            continue;
        // Kinds 3 and 4 match nothing here, so they take just the percent.
        const bool taken = (m_kind == 0 && name == "inapp") || (m_kind == 1 && (name == "supply" || name == "type")) ||
                           (m_kind == 2 && name == "page");
        // Items are added to those already held, whereas a percent replaces the earlier one.
        if (taken)
            m_items.emplace_back(value.GetString(), value.GetStringLength());
    }
}
