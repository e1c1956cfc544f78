#pragma once
// A bonus action configured by the server: a percent and a list of the
// items it applies to ("supply", "research", or tower kinds as text).

#include "cBonusActions.h"

#include <string>
#include <utility>
#include <vector>

class cConfigureAction : public cBonusActionBase {
public:
    cConfigureAction(const char* name, int percent, std::vector<std::string> items = {})
        : cBonusActionBase(name, percent), m_items(std::move(items))
    {
    }
    void setItems(std::vector<std::string> items) { m_items = std::move(items); }
    // Whether the item list holds that text.
    bool contains(const std::string& text) const;

private:
    std::vector<std::string> m_items;
};
