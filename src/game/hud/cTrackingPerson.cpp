/*
 * Chases a ranking upward while the running score grows. A new game reads the ranking and picks
 * the first target; each score change then climbs past beaten entries, swaps the picture and
 * rescales the bar. Climbing means a falling index, so the ranking has to be ordered from best to
 * worst. The bar is shown by trimming the overlay's rectangle against the full one kept from
 * construction.
 */
#include "cTrackingPerson.h"

#include "social/SurvivalTournamentLink.h"
#include "system/XmlChild.h"
#include "system/drawing/gfxFont.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "iXML.h"

#include <algorithm>

namespace {

// Adds the origin to the part's own position, so it must run once per part: (10, 5) with origin
// (100, 20) becomes (110, 25), and a second call would shift it again.
template <class Part>
void place(Part& part, const Engine::cVector2& origin, unsigned int anchor)
{
    const Engine::cVector2 own = part.getPosition();
    part.setPosition(Engine::cVector2(own.x + origin.x, own.y + origin.y));
    part.setAnchor(anchor);
}

} // namespace

cTrackingPerson::cTrackingPerson(const Engine::iXML* parent, const char* child) : cPlayerAvatar(parent, child)
{
    const Engine::iXML* element = childOf(parent, child);
    if (!element)
        return;
    unsigned int anchor = 0;
    anchor << element->getAttribute("anchor");
    Engine::cVector2 position(0, 0);
    position << element->getAttribute("position");
    if (childOf(element, "player_score")) {
        m_scoreText = std::make_unique<gfxFont>(element, "player_score");
        place(*m_scoreText, position, anchor);
    }
    if (childOf(element, "progress_bar_background")) {
        m_barBackground = std::make_unique<gfxSprite>(element, "progress_bar_background");
        place(*m_barBackground, position, anchor);
    }
    if (childOf(element, "progress_bar_overlay")) {
        m_barOverlay = std::make_unique<gfxSprite>(element, "progress_bar_overlay");
        place(*m_barOverlay, position, anchor);
        // Keeps the untrimmed rectangle before setBar(0) below cuts it; later widths are worked
        // out from this copy.
        m_barOverlay->getRect(m_fullBar);
    }
    setBar(0.0f);
    if (m_scoreText)
        m_scoreText->setText(Engine::cWString(0));
}

cTrackingPerson::~cTrackingPerson() = default;

void cTrackingPerson::showPicture(const Engine::cString& userId)
{
    setPictureUrl(survival_link::userPicture(userId));
}

void cTrackingPerson::setBar(float fraction)
{
    if (!m_barOverlay)
        return;
    Engine::cRect rect(m_fullBar);
    // The left edge stays and the right one moves: a bar from 10 to 110 at 0.25 ends at 35.
    rect.right = m_fullBar.left + (m_fullBar.right - m_fullBar.left) * std::clamp(fraction, 0.0f, 1.0f);
    m_barOverlay->setRect(rect);
}

float cTrackingPerson::barFraction() const
{
    // A bar without width counts as empty, which also avoids a division by zero.
    if (!m_barOverlay || m_fullBar.right <= m_fullBar.left)
        return 0.0f;
    Engine::cRect rect;
    m_barOverlay->getRect(rect);
    return (rect.right - rect.left) / (m_fullBar.right - m_fullBar.left);
}

void cTrackingPerson::setPerson(const void* person)
{
    (void)person;
    int32_t playerIndex = 0;
    m_ranking = survival_link::ranking(playerIndex, m_playerId);
    // The entry above the player is one index lower: player 3 chases entry 2. Player 0 has nobody
    // above and chases entry 0.
    m_targetIndex = playerIndex > 0 ? playerIndex - 1 : 0;
    m_targetScore = 0;
    if (static_cast<size_t>(m_targetIndex) < m_ranking.size()) {
        showPicture(m_ranking[static_cast<size_t>(m_targetIndex)].first);
        m_targetScore = m_ranking[static_cast<size_t>(m_targetIndex)].second;
    }
    m_score = 0;
    setBar(0.0f);
    if (m_scoreText)
        m_scoreText->setText(Engine::cWString(0));
}

// Without a ranking nothing changes, not even the score text. With scores 900, 500, 300 and target
// index 2, a score of 600 climbs to index 0 and fills 600 / 900, about two thirds. At 1000 the
// index becomes -1, the player's own picture shows, and the target score stays 900, so the bar is
// full.
void cTrackingPerson::setScore(int32_t score)
{
    if (score == m_score || m_ranking.empty())
        return;
    if (m_targetIndex != -1 && m_targetScore < score) {
        while (m_targetIndex >= 0 && static_cast<size_t>(m_targetIndex) < m_ranking.size() &&
               m_ranking[static_cast<size_t>(m_targetIndex)].second < score)
            --m_targetIndex;
        if (m_targetIndex >= 0) {
            showPicture(m_ranking[static_cast<size_t>(m_targetIndex)].first);
            m_targetScore = m_ranking[static_cast<size_t>(m_targetIndex)].second;
        } else {
            showPicture(m_playerId);
        }
    }
    m_score = score;
    if (m_scoreText)
        m_scoreText->setText(Engine::cWString(score));
    // A target of 0 gives a full bar rather than a division by zero.
    setBar(m_targetScore == 0 ? 1.0f
                              : std::min(static_cast<float>(score) / static_cast<float>(m_targetScore), 1.0f));
}

void cTrackingPerson::draw()
{
    if (m_barBackground)
        m_barBackground->draw();
    if (m_barOverlay && barFraction() > 0.0f)
        m_barOverlay->draw();
    cPlayerAvatar::draw();
    if (m_scoreText)
        m_scoreText->draw();
}
