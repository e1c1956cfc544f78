#pragma once
// The five configurable actions ("inapp", "supply", "research",
// "experience", "award" for kinds 0 to 4): a percent and a list of the
// items it applies to, set by a server configuration; no file.

#include "cKeyedBonusAction.h"

#include <string>
#include <vector>

class cConfigureAction : public cKeyedBonusAction {
public:
    static constexpr const char* kNames[5] = {"inapp", "supply", "research", "experience", "award"};

    // Kind 0 to 4; another kind reads as 4.
    explicit cConfigureAction(int kind);
    // A test or a caller may name items and a percent by hand.
    cConfigureAction(const char* name, int percent, std::vector<std::string> items = {});

    bool isAvailable() override { return true; }
    // An array of alternating keys and values: "percent" and an integer;
    // kind 0 takes each text after "inapp", kind 1 after "supply" or "type",
    // kind 2 after "page". Anything else is skipped.
    void applyServerConfig(const rapidjson::Value& config) override;

    bool contains(const std::string& text) const;
    int getKind() const { return m_kind; }
    const std::vector<std::string>& items() const { return m_items; }
    void setItems(std::vector<std::string> items) { m_items = std::move(items); }

    std::string m_title;
    std::string m_message;
    std::string m_iconUrl;
    std::string m_pictureUrl;

private:
    std::vector<std::string> m_items;
    int m_kind = 0;
};
