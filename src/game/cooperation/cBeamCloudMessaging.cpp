/*
 * Owns the co-op link and steers it from update(), which runs it once and then acts on the state
 * it reached. A connected link first tries a random room and creates its own if that fails;
 * m_joining remembers which attempt was the last. The side that joined sends the proposal of
 * sides, and a lost link ends the session. connect() must come first, as the requests do nothing
 * without a link.
 */
#include "cBeamCloudMessaging.h"

#include "cSessionState.h"
#include "cTowerCommands.h"

#include "map/cSelectionManager.h"
#include "shell/cApp.h"
#include "state/cGameState.h"

#include "Platform.h"

#include <cctype>
#include <cstdlib>

namespace {

// host or host:port, the host of letters, digits, dots and dashes.
bool acceptableAddress(const std::string& address)
{
    const size_t colon = address.find(':');
    // Without a colon, find() gives npos and the whole text is the host.
    const std::string host = address.substr(0, colon);
    if (host.empty())
        return false;
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'))
            return false;
    if (colon == std::string::npos)
        return true;
    const std::string port = address.substr(colon + 1);
    // Five digits at most keep the conversion below from overflowing. The range check then refuses
    // 0 and 65536, while 65535 passes; a second colon fails the digit test.
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    const long value = std::strtol(port.c_str(), nullptr, 10);
    return value > 0 && value <= 65535;
}

std::string configText(const char* key)
{
    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    return config[key].asString().c_str();
}

} // namespace

cBeamCloudMessaging::cBeamCloudMessaging() = default;

cBeamCloudMessaging::~cBeamCloudMessaging() = default;

std::string cBeamCloudMessaging::masterServerAddress()
{
    const std::string address = configText("RealtimeMasterServer");
    if (address.empty())
        return kDefaultMasterServer;
    // An unusable address is logged and replaced, while an empty one takes the default silently.
    if (!acceptableAddress(address)) {
        Platform::log("(WW) [coop] RealtimeMasterServer %s is not a host name; %s is used", address.c_str(),
                      kDefaultMasterServer);
        return kDefaultMasterServer;
    }
    return address;
}

std::string cBeamCloudMessaging::applicationId()
{
    const std::string id = configText("RealtimeAppId");
    return id.empty() ? kDefaultAppId : id;
}

void cBeamCloudMessaging::connect()
{
    // The old link is destroyed before the new one is built; assignment alone would keep both
    // alive for a moment.
    m_logic.reset();
    m_logic = std::make_unique<NetworkLogic>(&m_output, &m_commands,
                                             Relay::Common::JString(applicationId().c_str()),
                                             Relay::Common::JString(L"1.0"),
                                             Relay::LoadBalancing::AuthenticationData());
}

void cBeamCloudMessaging::disconnect()
{
    // Only leaves the request; the next update() carries it out through run(), so the link must
    // stay alive until then.
    if (m_logic)
        m_logic->setInput(NetworkLogic::INPUT_EXIT);
    m_joining = false;
}

void cBeamCloudMessaging::createGame()
{
    if (m_logic)
        m_logic->setInput(NetworkLogic::INPUT_CREATE_GAME);
}

void cBeamCloudMessaging::joinRandomGame()
{
    if (m_logic)
        m_logic->setInput(NetworkLogic::INPUT_JOIN_RANDOM_GAME);
}

bool cBeamCloudMessaging::send(const iRequestCommand& command)
{
    return m_logic && m_logic->sendEvent(command);
}

int cBeamCloudMessaging::getState() const
{
    // No link counts as disconnected.
    return m_logic ? m_logic->getState() : NetworkLogic::STATE_DISCONNECTED;
}

void cBeamCloudMessaging::update(float*)
{
    cGameState* state = cApp::m_gameState;
    if (!state || !m_logic)
        return;
    m_logic->run();
    switch (m_logic->getState()) {
    case NetworkLogic::STATE_CONNECTED:
        // The first pass asks for a random room and sets the flag. If that fails, the link is
        // connected again and the flag leads to creating a room; should that fail too, the cycle
        // restarts with a random join. The input set here is used by the next update().
        if (m_joining) {
            createGame();
            m_joining = false;
        } else {
            joinRandomGame();
            m_joining = true;
        }
        break;
    case NetworkLogic::STATE_JOINED: {
        Cooperation::cSessionState* session = Cooperation::cSessionState::get();
        // The flag is still set in a room only when the random join succeeded, so the player who
        // created the room sends no proposal.
        if (m_joining && state->m_coopSide == 2 && session) {
            // Building the proposal decides the side, so it goes once per room.
            const Cooperation::cSelectionSideByRoomOwner proposal(session->m_mission, session->m_ownPicture,
                                                                  session->m_ownName);
            session->m_awaitingSides = true;
            send(proposal);
        }
        break;
    }
    case NetworkLogic::STATE_DISCONNECTED: {
        // In these two modes the session is left in place here.
        if (cApp::m_mode == cApp::MODE_LEVEL || cApp::m_mode == cApp::MODE_OPTIONS)
            break;
        Cooperation::cSessionState* session = Cooperation::cSessionState::get();
        if (!session)
            break;
        // disconnect() needs the session alive, so deletion follows it, and the pointer is not
        // used afterwards.
        session->disconnect(0);
        delete session;
        Platform::log("(II) [coop] the connection is gone; the co-op session ends");
        if (cApp::m_mode == cApp::MODE_SELECTION && cApp::m_selection)
            cApp::m_selection->checkInternet();
        break;
    }
    default: break;
    }
}
