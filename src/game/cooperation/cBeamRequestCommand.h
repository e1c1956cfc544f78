#pragma once
// The table holder every co-op command derives from, with the typed reads
// of its entries: a missing key or another type reads as 0, 0.0, false or
// the empty text.

#include "iRequestCommand.h"

#include <string>

namespace Cooperation {

class cBeamRequestCommand : public iRequestCommand {
public:
    void emptyHook() override {}
    void setData(const Relay::Common::Hashtable& data) override { m_data = data; }
    const Relay::Common::Hashtable& getData() const override { return m_data; }

    // The command's name (key 0) as UTF-8.
    std::string getName() const { return readText(0); }
    int readInt(int key) const;
    short readShort(int key) const;
    float readFloat(int key) const;
    bool readBool(int key) const;
    // UTF-8.
    std::string readText(int key) const;
    Relay::Common::Hashtable readTable(int key) const;

private:
    Relay::Common::Hashtable m_data;
};

// The name under key 0 of a table, UTF-8; empty when missing or not a text.
std::string commandName(const Relay::Common::Hashtable& table);

} // namespace Cooperation
