#pragma once
// A co-op command: one table with integer keys, its name under key 0.
// Request commands give the link the parameters of a connection or a room
// request; game commands travel to the partner and run there.

#include "Hashtable.h"

class iRequestCommand {
public:
    virtual ~iRequestCommand() = default;
    // Applies a received command to the local game.
    virtual void execute() = 0;
    virtual void emptyHook() = 0;
    // The table becomes a copy of data.
    virtual void setData(const Relay::Common::Hashtable& data) = 0;
    virtual const Relay::Common::Hashtable& getData() const = 0;
};
