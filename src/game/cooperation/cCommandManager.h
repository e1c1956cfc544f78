#pragma once
// The co-op command factory behind the link.

#include "iCommandManager.h"

class cCommandManager : public iCommandManager {
public:
    std::unique_ptr<iRequestCommand> createCommand(const Relay::Common::Hashtable& table) override;
};
