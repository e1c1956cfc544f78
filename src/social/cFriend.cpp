/*
 * Builds one ranking row from a layout and keeps its parts together when it moves. The avatar and
 * frame are drawn directly at the summed position, while the texts and the medal are widgets that
 * receive the row's offset plus position as their own offset. m_drawn holds raw pointers to the
 * widgets now visible, which the unique_ptr members own: the constructor enters name and score,
 * setPlace() the medal or the number, setAward() the award. A new row shows no place until
 * setPlace() gets a value other than 0.
 */
#include "cFriend.h"

#include "Conversions.h"
#include "EngineAssert.h"
#include "cTexture.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/drawing/gfxFont.h"
#include "system/drawing/gfxWebSprite.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiText.h"

#include <algorithm>
#include <string>

namespace {

Engine::cVector2 sum(const Engine::cVector2& a, const Engine::cVector2& b)
{
    return Engine::cVector2(a.x + b.x, a.y + b.y);
}

Engine::cWString decimal(int32_t value)
{
    return Engine::cWString(static_cast<long>(value));
}

} // namespace

cFriend::cFriend(int id, const Engine::iXML* layout, const sFacebookUser& person, int32_t score, int playerRow)
    : guiObject(id), m_score(score), m_person(person)
{
    m_avatar = std::make_unique<gfxWebSprite>(layout, "avatar");
    // The sprite takes the size of the placeholder's whole image, which fits only a texture that
    // is not shared with other pictures; hence the assertion.
    if (const Engine::cTexture* placeholder = m_avatar->getPlaceholder().getTexture()) {
        ENGINE_SOFT_ASSERT(!placeholder->isAtlas(), "the avatar placeholder is no atlas piece");
        m_avatar->setSpriteSize(static_cast<float>(placeholder->getImageWidth()),
                                static_cast<float>(placeholder->getImageHeight()));
    }
    m_frame = std::make_unique<gfxSprite>(layout, "avatar_frame");
    if (childOf(layout, "prize_place")) {
        m_prize = std::make_unique<guiImage>(id, layout, "prize_place");
        // Kept as the first medal's rectangle; setPlace() derives the others from it, not from the
        // current one.
        if (gfxSprite* sprite = m_prize->getSprite())
            sprite->getRect(m_prizeRect);
    }
    m_name = std::make_unique<guiText>(id, layout, "user_name");
    m_name->setText(Engine::cWString(Engine::cString(person.name)));
    m_scoreText = std::make_unique<guiText>(id, layout, "score");
    m_scoreText->setText(decimal(score));
    m_placeText = std::make_unique<guiText>(id, layout, "place");
    if (childOf(layout, "award"))
        m_award = std::make_unique<guiText>(id, layout, "award");

    // Only the value 1 marks the player's row: name and score get their own font scale and
    // positions, avatar and frame share one scale.
    if (playerRow == 1 && layout) {
        float scale = 1.0f;
        scale << layout->getAttribute("scale_player");
        Engine::cVector2 namePosition, scorePosition;
        namePosition << layout->getAttribute("player_name_position");
        scorePosition << layout->getAttribute("player_score_position");
        for (auto& [text, position] : {std::make_pair(m_name.get(), namePosition),
                                       std::make_pair(m_scoreText.get(), scorePosition)}) {
            if (gfxFont* font = text->getFont())
                font->setMultiplier(scale);
            text->setPosition(position);
        }
        m_avatarScale << layout->getAttribute("scale_avatar");
        m_frameScale = m_avatarScale;
    }
    m_drawn = {m_name.get(), m_scoreText.get()};
    if (!person.picture.empty())
        m_avatar->setUrl(Engine::cString(person.picture));
}

cFriend::~cFriend() = default;

// Either pointer may be null, as for a layout without a medal. The shown item goes to the end of
// the list, so it is drawn after the others, and one already listed is not added twice.
void cFriend::swapDrawn(guiObject* hide, guiObject* show)
{
    if (hide) {
        const auto it = std::find(m_drawn.begin(), m_drawn.end(), hide);
        if (it != m_drawn.end())
            m_drawn.erase(it);
    }
    if (show && std::find(m_drawn.begin(), m_drawn.end(), show) == m_drawn.end())
        m_drawn.push_back(show);
}

void cFriend::setPlace(int32_t place)
{
    if (place == m_place)
        return;
    m_place = place;
    if (place >= 1 && place <= 3) {
        if (m_prize && m_prize->getSprite()) {
            Engine::cRect rect = m_prizeRect;
            // The right member serves as the step from one medal to the next. With left 0 and
            // right 40, place 1 gives 0, place 2 gives 40 and place 3 gives 80.
            rect.left = m_prizeRect.left + m_prizeRect.right * static_cast<float>(place - 1);
            m_prize->getSprite()->setRect(rect);
        }
        swapDrawn(m_placeText.get(), m_prize.get());
    } else {
        m_placeText->setText(decimal(place));
        swapDrawn(m_prize.get(), m_placeText.get());
    }
}

void cFriend::setScore(int32_t score)
{
    m_score = score;
    m_scoreText->setText(decimal(score));
}

void cFriend::setAward(int32_t stars)
{
    // The first award stays: later calls return here, so the widget enters m_drawn once.
    if (!m_award || m_awardShown)
        return;
    m_award->setText(decimal(stars));
    m_award->setOffset(sum(m_offset, m_position));
    m_drawn.push_back(m_award.get());
    m_awardShown = true;
}

void cFriend::draw()
{
    // Picture and frame both start from the avatar's own position; the frame's is not read.
    const Engine::cVector2 own = m_avatar->getPosition();
    const float x = own.x + m_offset.x + m_position.x;
    const float y = own.y + m_offset.y + m_position.y;
    m_avatar->draw(x, y, 0.0f, m_avatarScale, m_avatarScale);
    m_frame->draw(x, y, 0.0f, m_frameScale, m_frameScale);
    for (guiObject* item : m_drawn)
        item->draw();
}

void cFriend::setPosition(const Engine::cVector2& position)
{
    m_position = position;
    for (guiObject* item : m_drawn)
        item->setOffset(sum(m_offset, position));
    // The parts not shown now follow too, so they appear in place later.
    for (guiObject* item : {static_cast<guiObject*>(m_prize.get()), static_cast<guiObject*>(m_placeText.get()),
                            static_cast<guiObject*>(m_award.get())})
        if (item)
            item->setOffset(sum(m_offset, position));
}

void cFriend::setOffset(const Engine::cVector2& offset)
{
    // Stored first, since setPosition() reads m_offset when it passes the sum to the widgets.
    m_offset = offset;
    setPosition(m_position);
}
