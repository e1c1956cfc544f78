/*
 * Shows the co-op partner by adding optional money and name widgets to the base avatar. setPerson
 * fills in picture, name and money from the session and the game state, and update then refreshes
 * only the money, besides running the base avatar and the widgets' input.
 */
#include "cOpponentView.h"

#include "game/cooperation/cSessionState.h"
#include "system/XmlChild.h"
#include "system/widgets/cAnimatedText.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "cString.h"
#include "shell/cApp.h"
#include "state/cGameState.h"

cOpponentView::cOpponentView(const Engine::iXML* parent, const char* child) : cPlayerAvatar(parent, child)
{
    const Engine::iXML* element = childOf(parent, child);
    m_widgets = std::make_unique<guiManager>();
    // Each text exists only if the layout has its element; otherwise its pointer stays null, and
    // the later uses test for that.
    if (childOf(element, "money")) {
        m_money = new cAnimatedText(1, element, "money");
        m_widgets->addObject(m_money);
    }
    if (childOf(element, "name")) {
        m_name = new guiText(2, element, "name");
        m_widgets->addObject(m_name);
    }
}

cOpponentView::~cOpponentView() = default;

void cOpponentView::setPerson(const void* person)
{
    (void)person;
    const cGameState* state = cApp::m_gameState;
    const Cooperation::cSessionState* session = Cooperation::cSessionState::get();
    if (!state || !session)
        return;
    setPictureUrl(session->m_partnerPicture);
    if (m_name)
        m_name->setText(Engine::cWString(Engine::cString(session->m_partnerName)));
    if (m_money)
        m_money->setValue(state->getMoney(true), false);
}

void cOpponentView::update(float frameTime)
{
    // Without a session the avatar and the input stand still too, while draw() goes on showing the
    // last values.
    const cGameState* state = cApp::m_gameState;
    if (!state || !Cooperation::cSessionState::get())
        return;
    cPlayerAvatar::update(frameTime);
    if (m_money)
        m_money->setValue(state->getMoney(true), true);
    m_widgets->processInput(frameTime);
}

void cOpponentView::draw()
{
    cPlayerAvatar::draw();
    m_widgets->draw();
}
