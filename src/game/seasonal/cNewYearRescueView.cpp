/*
 * Runs a fixed sequence over widgets built from an XML layout: four supply gifts, then a banner.
 * The constructor fills m_gifts with hidden widgets and timers. From then on processInput drives
 * everything through runGifts, where m_state 0 to 3 names the gift being played, 4 starts the
 * banner and 5 means the sequence is over. runGift counts down a gift's timers and hands the
 * amount to credit, which writes it through cSuppliesControl and saves the game state. Effects
 * started on the way go through spawn into m_emitters, which draw paints last.
 */
#include "cNewYearRescueView.h"

#include "SeasonalParts.h"

#include "game/supplies/cSuppliesButton.h"
#include "game/supplies/cSuppliesControl.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "store/cBuyStars.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"
#include "system/drawing/gfxObject.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/widgets/cAnimatedText.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "Platform.h"
#include "iXML.h"

#include <string>

using Engine::cString;
using Engine::cVector2;

namespace {

// Two entries per supply kind, in the order getAmount indexes them: kind * 2, plus 1 for the
// amount given when the view does the unlocking. "security_strike_1" sits at index 5, which is
// kind 2 with second set. The kinds follow the type order of cSuppliesControl, so reordering one
// list alone would credit the wrong supply.
const char* const kAmountNames[8] = {"autorepair_0",       "autorepair_1",       "ressurection_0", "ressurection_1",
                                     "security_strike_0", "security_strike_1", "god_hand_0",     "god_hand_1"};

} // namespace

cNewYearRescueView::cNewYearRescueView()
{
    const cXmlHolder document{cString(kFileName)};
    const Engine::iXML* root = document.get();
    if (!root) {
        Platform::log("(WW) cNewYearRescueView: no %s", kFileName);
        return;
    }
    load(root);
    // All gifts share these three values from the layout, but each gets its own copy because
    // runGift counts the copies down.
    float unlockTime = 0, unlockEffectTime = 0, idleTime = 0;
    seasonal::read(root, "unlock_time", unlockTime);
    seasonal::read(root, "unlock_effect_time", unlockEffectTime);
    seasonal::read(root, "idle_time", idleTime);
    seasonal::read(root, "prize_appearing_effect", m_appearingEffect);
    seasonal::read(root, "prize_unlock_effect", m_unlockEffect);
    seasonal::read(root, "counting_sound", m_countingSound);
    seasonal::read(root, "on_banner_appearing_sound", m_bannerSound);
    seasonal::read(root, "banner_effect_time", m_bannerTime);
    const Engine::iXML* prizes = childOf(root, "prizes");
    for (size_t i = 0; i < m_amounts.size(); ++i)
        seasonal::read(prizes, kAmountNames[i], m_amounts[i]);

    // The timers are set before the element is looked up, so a gift without an element keeps null
    // widgets yet still passes through its phases and can be credited. runGift therefore tests
    // each widget pointer before using it.
    for (int i = 0; i < kGiftCount; ++i) {
        sSuppliesButton& gift = m_gifts[static_cast<size_t>(i)];
        gift.unlockTime = unlockTime;
        gift.unlockEffectTime = unlockEffectTime;
        gift.idleTime = idleTime;
        const std::string tag = "gift_" + std::to_string(i);
        const Engine::iXML* element = childOf(root, tag.c_str());
        if (!element)
            continue;
        if (const Engine::iXML* icon = childOf(element, "icon")) {
            gift.button = new cSuppliesButton(ID_FIRST_BUTTON + i, icon);
            gift.button->m_visible = false;
            addObject(gift.button);
        }
        if (childOf(element, "icon_lock")) {
            gift.lock = new guiImage(ID_FIRST_LOCK + i, element, "icon_lock");
            gift.lock->m_visible = false;
            addObject(gift.lock);
        }
        if (childOf(element, "text")) {
            gift.text = new cAnimatedText(ID_FIRST_TEXT + i, element, "text");
            gift.text->m_visible = false;
            addObject(gift.text);
        }
    }

    if (const Engine::iXML* banner = childOf(root, "banner")) {
        std::vector<guiObject*> parts;
        parts.push_back(new guiImage(ID_BANNER, root, "banner"));
        if (childOf(banner, "icon"))
            parts.push_back(new guiImage(ID_ICON, banner, "icon"));
        // The texts are numbered from 1 in the layout but from 0 here: "discount_txt_3" gets id
        // 103, just below ID_ICON. The banner ids have to stay contiguous because processInput
        // reveals them as one range.
        for (int i = 0; i < 3; ++i) {
            const std::string tag = "discount_txt_" + std::to_string(i + 1);
            if (childOf(banner, tag.c_str()))
                parts.push_back(new guiText(ID_DISCOUNT_1 + i, banner, tag.c_str()));
        }
        if (childOf(banner, "btn_buy_stars"))
            parts.push_back(new guiButtonEx(ID_BUY_STARS, banner, "btn_buy_stars"));
        // The parts start hidden and appear together once the banner time has run out.
        for (guiObject* part : parts) {
            part->m_visible = false;
            addObject(part);
        }
        Engine::iXML* child = nullptr;
        if (const Engine::iXML* particles = childOf(banner, "particles"))
            for (size_t i = 0; particles->getChild(i, child); ++i) {
                if (!child)
                    continue;
                sBannerParticle particle;
                seasonal::read(child, "name", particle.name);
                seasonal::read(child, "position", particle.position);
                seasonal::read(child, "anchor", particle.anchor);
                m_bannerParticles.push_back(particle);
            }
    }
    m_background.load(root, cVector2(0, 0), 0);
}

cNewYearRescueView::~cNewYearRescueView() = default;

void cNewYearRescueView::setResultCallback(ButtonCallback callback, void* data)
{
    m_resultCallback = callback;
    m_resultData = data;
}

unsigned cNewYearRescueView::getAmount(int kind, bool second) const
{
    // A kind outside 0 to 3 yields 0 instead of reading past the table.
    if (kind < 0 || kind >= kGiftCount)
        return 0;
    return m_amounts[static_cast<size_t>(kind * 2 + (second ? 1 : 0))];
}

void cNewYearRescueView::show(bool visible)
{
    // Showing and hiding both reset the count texts to a hidden zero, while m_state and the gift
    // timers are left as they are, so the sequence goes on from where it stood.
    for (sSuppliesButton& gift : m_gifts)
        if (gift.text) {
            gift.text->m_visible = false;
            gift.text->setValue(0, true);
        }
    cDialog::show(visible);
}

void cNewYearRescueView::close()
{
    // The widgets get their hide notice while they still exist. After the reset the gift entries
    // are cleared too, since their raw pointers refer to widgets of this dialog.
    if (m_widgets && m_shown)
        m_widgets->onHide();
    m_widgets.reset();
    m_gifts = {};
    m_loaded = false;
    m_shown = false;
    if (cApp::m_gameState)
        cApp::m_gameState->save();
}

bool cNewYearRescueView::processInput(float frameTime)
{
    // Widgets are served first, and a frame in which one fires returns before the gift sequence
    // advances. For the star button the buying dialog opens before the callback runs; other ids
    // are only reported to the caller through the return value.
    if (cDialog::processInput(frameTime)) {
        if (m_result == ID_BUY_STARS) {
            if (cApp::m_buyStars)
                cApp::m_buyStars->show(true);
            if (m_resultCallback)
                m_resultCallback(m_resultData);
        }
        return true;
    }
    if (!m_loaded || !m_shown)
        return false;
    runGifts(frameTime);
    // runGifts may have started the banner in this very call, so the first frame already counts.
    // With a banner time of 1 and frames of 0.5 the parts appear on the second frame; with 0 they
    // appear at once.
    if (m_bannerPhase) {
        if (m_bannerTime > 0)
            m_bannerTime -= frameTime;
        if (m_bannerTime <= 0)
            for (int id = ID_BUY_STARS; id <= ID_BANNER; ++id)
                if (guiObject* widget = getObject(id))
                    widget->m_visible = true;
    }
    return false;
}

void cNewYearRescueView::runGifts(float dt)
{
    // Gifts 1 to 3 wait until the button of the gift before them reports that it is finished. A
    // missing button does not hold up the next gift.
    switch (m_state) {
    case 0: runGift(0, dt); break;
    case 1:
    case 2:
    case 3: {
        cSuppliesButton* before = m_gifts[static_cast<size_t>(m_state - 1)].button;
        if (!before || before->isFinished())
            runGift(m_state, dt);
        break;
    }
    case 4: showBanner(); break;
    default: break;
    }
}

// Each call works on one phase only: the else-if chain lets the unlock wait, the unlock effect and
// the move to the next state follow one another on later frames, and time left over from a phase
// is not carried on.
void cNewYearRescueView::runGift(int s, float dt)
{
    sSuppliesButton& gift = m_gifts[static_cast<size_t>(s)];
    cSuppliesButton* button = gift.button;
    // The button is invisible only on the gift's first frame, so this block runs once. checkUnlock
    // with false may itself unlock a supply whose mission requirement is met. An unlocked gift
    // drops its wait, while a locked one is grayed and shows its lock.
    if (button && !button->m_visible) {
        const bool unlocked = cApp::m_suppliesControl && cApp::m_suppliesControl->checkUnlock(s, false);
        if (unlocked) {
            button->setGrayed(false);
            gift.unlockTime = 0;
        } else {
            button->setGrayed(true);
            if (gift.lock)
                gift.lock->m_visible = true;
        }
        button->m_visible = true;
        const cVector2 at = button->getPosition();
        spawn(m_appearingEffect, cVector2(at.x + m_position.x, at.y + m_position.y));
    }
    // Sampled before the button is ungrayed below, so that getAmount and credit still learn that
    // the supply was locked. Reading isGrayed again after setGrayed would pick the wrong amount
    // and leave out the unlock.
    const bool grayed = button && button->isGrayed();
    if (gift.unlockTime > 0) {
        gift.unlockTime -= dt;
        if (gift.unlockTime <= 0 && grayed) {
            const cVector2 at = button->getPosition();
            spawn(m_unlockEffect, cVector2(at.x + m_position.x, at.y + m_position.y));
        }
    } else if (gift.unlockEffectTime > 0) {
        gift.unlockEffectTime -= dt;
        // Crossing zero happens once per gift, which makes this the single point where it is
        // credited. A locked gift 1 takes the amount at index 3 and is unlocked by credit; an
        // already unlocked one takes index 2.
        if (gift.unlockEffectTime <= 0) {
            if (grayed) {
                if (gift.lock)
                    gift.lock->m_visible = false;
                button->setGrayed(false);
            }
            gift.amount = getAmount(s, grayed);
            credit(s, gift.amount, grayed);
            if (m_lastCounted != s && gift.text) {
                m_lastCounted = s;
                gift.text->m_visible = true;
                gift.text->setValue(0, true);
                gift.text->setValue(static_cast<int>(gift.amount), false);
                seasonal::play(m_countingSound);
                const cVector2 at = gift.text->getPosition();
                spawn(cString("prize_count_effect"), cVector2(at.x + m_position.x, at.y + m_position.y));
            }
        }
    } else if (gift.idleTime > 0) {
        gift.idleTime -= dt;
        m_state = s + 1;
    } else {
        m_state = s + 1;
    }
}

// Unlocking has to come before the read, because unlockSupply stores the starting value and the
// unlocked flag that the read must pick up. With a locked count of 0, a starting value of 3 and an
// amount of 2, the stored count becomes 5. Without a supplies control or game state nothing is
// credited.
void cNewYearRescueView::credit(int kind, unsigned amount, bool unlock)
{
    cSuppliesControl* supplies = cApp::m_suppliesControl;
    if (!supplies || !cApp::m_gameState)
        return;
    if (unlock)
        supplies->unlockSupply(kind);
    cSuppliesControl::sSupplyState state;
    supplies->readSupply(state, kind);
    state.count += static_cast<int32_t>(amount);
    supplies->writeSupply(kind, state);
    cApp::m_gameState->save();
    Platform::log("(II) cNewYearRescueView: gift %d adds %u (%s)", kind, amount, unlock ? "unlocked now" : "unlocked");
}

void cNewYearRescueView::showBanner()
{
    for (const sBannerParticle& particle : m_bannerParticles) {
        float x = particle.position.x, y = particle.position.y;
        // Anchor 0 leaves the layout position as it is; any other value lets applyScreenAnchor
        // adjust it. Unlike the gift effects, these points are not shifted by m_position.
        if (particle.anchor != 0) {
            const unsigned int anchor = static_cast<unsigned int>(particle.anchor);
            applyScreenAnchor(&anchor, x, y);
        }
        spawn(particle.name, cVector2(x, y));
    }
    seasonal::play(m_bannerSound);
    m_bannerPhase = true;
    // State 5 matches no case in runGifts, so the banner effects and sound start only once.
    m_state = 5;
}

void cNewYearRescueView::spawn(const cString& name, const cVector2& at)
{
    if (name.empty())
        return;
    // The name is recorded before the particle manager is looked up, so getSpawned lists requested
    // effects even when no emitter could be created.
    m_spawned.push_back(name);
    if (!cApp::m_particles)
        return;
    cFreeEmitterPtr emitter(cApp::m_particles->createEmitter(name.c_str(), nullptr));
    if (!emitter)
        return;
    emitter->setLocalPosition(at);
    m_emitters.push_back(std::move(emitter));
}

void cNewYearRescueView::draw()
{
    cDialog::draw();
    if (!m_loaded || !m_shown)
        return;
    m_background.draw();
    for (const cFreeEmitterPtr& emitter : m_emitters)
        emitter->draw(-1);
}
