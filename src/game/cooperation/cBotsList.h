#pragma once
// The bot partners of "common/bots.xml" ("bot" children with "name") and
// the delegate that hands them to co-op play.

#include <memory>
#include <string>
#include <vector>

class cBotsDelegate {
public:
    virtual ~cBotsDelegate() = default;
};

class cBotsList {
public:
    static constexpr const char* kFileName = "common/bots.xml";
    explicit cBotsList(cBotsDelegate* delegate);
    cBotsDelegate* delegate() const { return m_delegate.get(); }
    const std::vector<std::string>& names() const { return m_names; }

private:
    std::unique_ptr<cBotsDelegate> m_delegate;
    std::vector<std::string> m_names;
};
