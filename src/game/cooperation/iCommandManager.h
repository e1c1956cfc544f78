#pragma once
// Builds the command a table names; the caller owns the result.

#include "iRequestCommand.h"

#include <memory>

class iCommandManager {
public:
    virtual ~iCommandManager() = default;
    virtual std::unique_ptr<iRequestCommand> createCommand(const Relay::Common::Hashtable& table) = 0;
};
