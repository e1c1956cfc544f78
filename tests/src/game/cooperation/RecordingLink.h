#pragma once
// A co-op link that keeps the tables of what it is asked to send: taken
// only "in a room"; counts its updates.

#include "game/cooperation/cBeamRequestCommand.h"
#include "game/cooperation/iCloudMessaging.h"
#include "game/cooperation/iRequestCommand.h"

#include "Hashtable.h"

#include <string>
#include <vector>

class RecordingLink : public iCloudMessaging {
public:
    RecordingLink(std::vector<Relay::Common::Hashtable>& sent, bool inRoom) : m_sent(sent), m_inRoom(inRoom) {}
    void connect() override { ++connects; }
    void disconnect() override { ++disconnects; }
    void createGame() override {}
    void joinRandomGame() override {}
    bool send(const iRequestCommand& command) override
    {
        if (m_inRoom)
            m_sent.push_back(command.getData());
        return m_inRoom;
    }
    void emptyHook() override {}
    void update(float*) override { ++updates; }
    int getState() const override { return m_inRoom ? 4 : kNoLogic; }

    int connects = 0;
    int disconnects = 0;
    int updates = 0;

private:
    std::vector<Relay::Common::Hashtable>& m_sent;
    bool m_inRoom;
};

// The names of the sent tables, in order.
inline std::vector<std::string> sentNames(const std::vector<Relay::Common::Hashtable>& sent)
{
    std::vector<std::string> names;
    for (const Relay::Common::Hashtable& table : sent)
        names.push_back(Cooperation::commandName(table));
    return names;
}
