/*
 * Builds the game-over dialog from its layout, then waits for the level to supply the result and
 * the callbacks. The constructor reads the resume terms and share templates and creates just the
 * widgets the layout describes, so later steps tolerate absent ones. setResult stores the score
 * that sharing later puts into a template, and fillFriendsList rebuilds the ranking from a row
 * element of the same layout. processInput turns the pressed button into a share, a resume or a
 * plain close, and its return value tells the caller whether the dialog is finished.
 */
#include "cSurvivalOver.h"

#include "social/SurvivalTournamentLink.h"
#include "social/cFriend.h"
#include "social/cTournamentText.h"
#include "system/XmlChild.h"
#include "system/buttons/guiButtonEx.h"
#include "system/cXmlHolder.h"
#include "system/lists/guiList.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "Conversions.h"
#include "FacebookDelegate.h"
#include "Platform.h"
#include "TwitterDelegate.h"
#include "iStringManager.h"
#include "iXML.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// A null element yields 0, so a layout without the resume settings gives zero lives, strikes and
// price.
int32_t attributeOf(const Engine::iXML* element, const char* name)
{
    int value = 0;
    if (element)
        value << element->getAttribute(name);
    return value;
}

// The dynamic_cast turns a missing id, or a widget that is not a guiText, into a no-op; callers
// need not know which texts the layout has.
void setText(guiManager* widgets, int id, const Engine::cWString& text)
{
    if (auto* widget = widgets ? dynamic_cast<guiText*>(widgets->getObject(id)) : nullptr)
        widget->setText(text);
}

} // namespace

// The layout is kept as a member because fillFriendsList reads its "friend" element long after
// construction.
cSurvivalOver::cSurvivalOver() : m_layout(std::make_unique<cXmlHolder>(Engine::cString(kFileName)))
{
    const Engine::iXML* root = m_layout->get();
    if (!root)
        return;
    load(root);
    if (!m_widgets)
        return;
    const Engine::iXML* settings = childOf(root, "resume_survival_settings");
    m_lives = attributeOf(settings, "lifes");
    m_strikes = attributeOf(settings, "security_strike");
    m_price = attributeOf(settings, "price");
    m_facebookText = shareBody(childOf(root, "btnfacebook"));
    m_twitterText = shareBody(childOf(root, "btntwitter"));

    if (childOf(root, "btnresume")) {
        auto* resume = new guiButtonEx(kResume, root, "btnresume");
        resume->setCaptionText(Engine::cWString(m_price), 0);
        addObject(resume);
    }
    const struct {
        int id;
        const char* name;
    } texts[] = {{kScore, "score"}, {kStars, "stars"}, {kLives, "life"}, {kStrikes, "security_strike"}};
    for (const auto& text : texts)
        if (childOf(root, text.name))
            addObject(new guiText(text.id, root, text.name));
    setText(m_widgets.get(), kLives, Engine::cWString(m_lives));
    setText(m_widgets.get(), kStrikes, Engine::cWString(m_strikes));
    if (childOf(root, "btnfacebook"))
        addObject(new guiButtonEx(kFacebook, root, "btnfacebook"));
    if (childOf(root, "btntwitter"))
        addObject(new guiButtonEx(kTwitter, root, "btntwitter"));
    if (const Engine::iXML* list = childOf(root, "list")) {
        // m_list is a shortcut to the widget handed to addObject. It stays null without a "list"
        // element, which fillFriendsList checks.
        m_list = new guiList(kList, list);
        addObject(m_list);
    }
}

// Defaulted here, where cXmlHolder is a complete type: the header just forward-declares it, and
// unique_ptr needs the full type to delete it.
cSurvivalOver::~cSurvivalOver() = default;

void cSurvivalOver::show(bool visible)
{
    m_shown = visible;
}

Engine::cWString cSurvivalOver::shareText(const Engine::cWString& format, int32_t scheme,
                                          const Engine::cWString& title, int32_t score)
{
    // Where each placeholder sits in the template, and what it becomes.
    struct sSpot {
        size_t at;
        Engine::cWString value;
    };
    // All positions are found before any text is replaced, so a "%d" inside the world title is
    // copied as it is.
    std::vector<sSpot> spots;
    const Engine::cWString scoreText(score);
    const size_t first = format.find(L"%d");
    if (first != Engine::cWString::npos) {
        spots.push_back({first, Engine::cWString(scheme + 1)});
        // Searching from first + 2 steps over the two characters of the placeholder just found.
        const size_t second = format.find(L"%d", first + 2);
        if (second != Engine::cWString::npos) {
            spots.push_back({second, scoreText});
            const size_t third = format.find(L"%d", second + 2);
            if (third != Engine::cWString::npos)
                spots.push_back({third, scoreText});
        }
    }
    const size_t name = format.find(L"%s");
    if (name != Engine::cWString::npos)
        spots.push_back({name, title});
    // The "%s" may stand before, between or after the numbers. The loop below needs ascending
    // positions, as spot.at - from is unsigned and would wrap otherwise.
    std::sort(spots.begin(), spots.end(), [](const sSpot& a, const sSpot& b) { return a.at < b.at; });
    Engine::cWString text;
    size_t from = 0;
    for (const sSpot& spot : spots) {
        // With "L%d %s %d", scheme 0, title "Ice" and score 50 the spots are 1, 4 and 7, and the
        // result is "L1 Ice 50".
        text.append(format, from, spot.at - from);
        text += spot.value;
        from = spot.at + 2;
    }
    text.append(format, from, Engine::cWString::npos);
    return text;
}

void cSurvivalOver::share(int id)
{
    Engine::cWString title = survival_link::worldTitle();
    if (Engine::iStringManager* strings = Engine::iStringManager::m_this)
        title = strings->translate(title);
    // Any id other than kTwitter takes the Facebook template; processInput passes just these two.
    const Engine::cWString& format = id == kTwitter ? m_twitterText : m_facebookText;
    m_lastShared = Engine::cString(shareText(format, survival_link::currentMapScheme(), title, m_score));
    if (id == kTwitter)
        tweetMessage(m_lastShared.c_str(), nullptr);
    else
        postSimpleMessage("Brick Guard", m_lastShared.c_str(), nullptr);
}

bool cSurvivalOver::processInput(float frameTime)
{
    if (!cDialog::processInput(frameTime))
        return false;
    switch (m_result) {
    case kFacebook:
    case kTwitter:
        share(m_result);
        return false;
    case kResume:
        if (m_resumeCallback)
            m_resumeCallback(m_resumeData);
        // An action that could not resume (stars short) leaves the dialog
        // up; one that resumed has hidden it.
        return !m_shown;
    // Any other button closes the dialog; nothing is called from here for it.
    default:
        show(false);
        return true;
    }
}

void cSurvivalOver::setResult(int32_t score, int32_t stars)
{
    // Stored as well as displayed, because share reads m_score: until this call a shared text
    // carries 0.
    m_score = score;
    m_stars = stars;
    setText(m_widgets.get(), kScore, Engine::cWString(score));
    setText(m_widgets.get(), kStars, Engine::cWString(stars));
}

void cSurvivalOver::fillFriendsList()
{
    if (!m_list)
        return;
    // Cleared before the row check, so a layout without "friend" leaves an empty list and not
    // stale rows.
    m_list->clear();
    const Engine::iXML* row = childOf(m_layout ? m_layout->get() : nullptr, "friend");
    if (!row)
        return;
    std::string playerId;
    // The range expression runs once, before the first row, so playerId is already settled when
    // the rows are compared with it.
    for (const survival_link::sRankingRow& entry : survival_link::rankingList(playerId)) {
        // An empty playerId marks no row, even if an entry's id is empty too.
        const int player = !playerId.empty() && entry.user.id == playerId ? 1 : 0;
        auto* item = new cFriend(static_cast<int>(m_list->getItemCount()) + 1, row, entry.user, entry.score, player);
        item->setPlace(entry.place);
        m_list->addItem(item);
    }
    m_list->layout();
}
