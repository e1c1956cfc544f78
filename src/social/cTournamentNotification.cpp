/*
 * Queues the news and shows it through one dialog at a time. push only appends; update opens the
 * front entry while nothing is shown, and otherwise passes the frame to the open dialog and
 * destroys it once it answers true. m_current holds the kind plus one, so that 0 can mean nothing,
 * and dialog(), open and update all rely on that numbering. The four tournament dialogs are built
 * from one layout document that is loaded once.
 */
#include "cTournamentNotification.h"

#include "Platform.h"
#include "cTournamentEnded.h"
#include "cTournamentLead.h"
#include "cTournamentOvertake.h"
#include "cTournamentWin.h"
#include "iXML.h"
#include "menus/cMessageBox.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/cXmlHolder.h"
#include "system/particles/cExplodingManager.h"

// m_layout points into the document, so m_document has to be declared, and thus initialised,
// before it.
cTournamentNotification::cTournamentNotification()
    : m_document(std::make_unique<cXmlHolder>(Engine::cString(kFileName))), m_layout(m_document->get())
{
}

cTournamentNotification::~cTournamentNotification()
{
    // Members die in reverse order of declaration, which would free the layout document before the
    // dialogs built from it. These resets end the dialogs first.
    m_lead.reset();
    m_overtake.reset();
    m_win.reset();
    m_ended.reset();
    m_message.reset();
}

void cTournamentNotification::push(int kind, const cTournamentEventManager::sNotificafionData& data)
{
    m_queue.emplace_back(kind, data);
}

cDialog* cTournamentNotification::dialog() const
{
    switch (m_current) {
    case 1:
        return m_ended.get();
    case 2:
        return m_win.get();
    case 3:
        return m_lead.get();
    case 4:
        return m_overtake.get();
    case 5:
    case 6:
    case 7:
        return m_message.get();
    default:
        return nullptr;
    }
}

void cTournamentNotification::open(int kind, const cTournamentEventManager::sNotificafionData& data)
{
    switch (kind) {
    case TOURNAMENT_ENDED:
        m_ended.reset();
        m_ended = std::make_unique<cTournamentEnded>(m_layout, data);
        m_ended->show(true);
        m_current = 1;
        break;
    case TOURNAMENT_WIN:
        m_win.reset();
        m_win = std::make_unique<cTournamentWin>(m_layout, data);
        m_win->show(true);
        m_current = 2;
        break;
    case TOURNAMENT_LEAD:
        m_lead.reset();
        m_lead = std::make_unique<cTournamentLead>(m_layout, data);
        m_lead->show(true);
        m_current = 3;
        break;
    case TOURNAMENT_OVERTAKE:
        m_ignoreOvertake = cGameState::getInt("ignore_overtake", 0) == 1;
        // The setting is read when the entry opens, not when it is pushed, so a box ticked in one
        // overtake dialog also silences those already waiting. m_current stays 0 and the next
        // update takes the next entry.
        if (m_ignoreOvertake) {
            Platform::log("(II) tournament notification: kind 3 ignored");
            return;
        }
        m_overtake.reset();
        m_overtake = std::make_unique<cTournamentOvertake>(m_layout, data);
        m_overtake->show(true);
        m_current = 4;
        break;
    case FRIENDS_REWARD:
    case GIFT_RECEIVED:
    case NO_NETWORK:
        m_message.reset();
        m_message = std::make_unique<cMessageBox>();
        m_message->show(true);
        m_message->setText(data.message, 0);
        // The message kinds share one box but keep their own numbers: GIFT_RECEIVED is 5 and gives
        // 6.
        m_current = kind + 1;
        break;
    default:
        Platform::log("(WW) tournament notification: unknown kind %d dropped", kind);
        return;
    }
    Platform::log("(II) tournament notification: kind %d", kind);
}

bool cTournamentNotification::update(float dt)
{
    if (m_current == 0) {
        if (!m_queue.empty()) {
            // The entry is moved out and popped before it opens, so an ignored or unknown kind
            // cannot stay at the front and block the queue. A dialog opened here gets its first
            // input on the next update.
            const auto entry = std::move(m_queue.front());
            m_queue.pop_front();
            open(entry.first, entry.second);
        }
    } else {
        if (cApp::m_particles)
            cApp::m_particles->update(dt);
        cDialog* shown = dialog();
        // A missing dialog counts as finished, so m_current cannot stay stuck. The dialog is
        // destroyed only after its own processInput has returned.
        if (!shown || shown->processInput(dt)) {
            switch (m_current) {
            case 1:
                m_ended.reset();
                break;
            case 2:
                m_win.reset();
                break;
            case 3:
                m_lead.reset();
                break;
            case 4:
                m_overtake.reset();
                break;
            default:
                m_message.reset();
                break;
            }
            m_current = 0;
        }
    }
    return m_current != 0;
}

void cTournamentNotification::draw()
{
    if (cDialog* shown = dialog())
        shown->draw();
}
