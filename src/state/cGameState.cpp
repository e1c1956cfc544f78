/*
 * Keeps the player's progress in members and moves it to and from the key and value maps of the
 * profile store. load fills the members from the maps, save writes them back and then stores the
 * profile, and newProfile sets the defaults in both. The static accessors work on the maps
 * directly, so a change to a member such as the star count reaches them only with the next save.
 * The callbacks of the store, the mail and the login client are static and find the state through
 * cApp::m_gameState.
 */
#include "cGameState.h"

#include "shell/AppGlue.h"
#include "Conversions.h"
#include "EngineAssert.h"
#include "Platform.h"
#include "Random.h"
#include "shell/cApp.h"
#include "store/cFreeStars.h"
#include "store/cPrices.h"
#include "cGameConfig.h"
#include "notifications/cNotification.h"
#include "notifications/cPrizeBoxAdditionalContol.h"
#include "notifications/cToolTip.h"
#include "cProfile.h"
#include "cProfileProperties.h"
#include "store/cTransactions.h"
#include "game/cTutorialManager.h"
#include "game/cooperation/cSessionState.h"
#include "game/world/cWorld.h"
#include "iFileManager.h"
#include "iSettings.h"
#include "iXML.h"
#include "sound/cSoundManager.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "tgn/ParseProfile.h"
#include "tgn/cLoginClient.h"
#include "tgn/cServiceManager.h"

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace {

using Engine::cProfile;

// Stored profiles hold their values under these names, so changing one would lose what is saved
// under it. kSound is also the section name in the device settings.
const char* const kShopMoney = "shop_money";
const char* const kLastWorld = "last_world";
const char* const kLastMission = "last_mission";
const char* const kComplexity = "complexity";
const char* const kApplicationVersion = "application_version";
const char* const kSound = "Sound";
const char* const kMusic = "Music";

// The throttle of savePaymentsHistory on the platform clock.
bool s_paymentsTimerStarted = false;
// Clock time in milliseconds from which a throttled upload may run again.
uint32_t s_paymentsDue = 0;

// Adds in 64 bits and clamps to the range from 0 to 2147483647: 5 plus -20 gives 0, and 2147483600
// plus 100 gives 2147483647.
int32_t clampedSum(int32_t a, int64_t b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

// Credits stars to the current game state, logs and saves it.
void creditStars(int amount)
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    state->m_stars.set(clampedSum(state->m_stars.get(), amount));
    Platform::log("(II) Stars added: %d", amount);
    state->save();
}

// Reads a whole file. An open that throws and one that returns null both give an empty string, and
// a short read cuts the text to the bytes that arrived.
std::string readFileText(Engine::iFileManager& files, const std::string& name)
{
    std::unique_ptr<Engine::iFile> file;
    try {
        file.reset(files.open(name));
    } catch (...) {
        return std::string();
    }
    if (!file)
        return std::string();
    std::string text(file->getSize(), '\0');
    const size_t n = text.empty() ? 0 : file->read(text.data(), text.size());
    text.resize(n);
    return text;
}

} // namespace

// m_value copies the mask, so m_mask has to be declared before it.
cGameState::cMasked::cMasked()
    : m_mask(Engine::randomInt(1, std::numeric_limits<int32_t>::max())), m_value(m_mask)
{
}

// ---- construction --------------------------------------------------------------------

cGameState::cGameState()
{
    m_notifications = std::make_unique<cNotification>();
    m_prizeBoxControl = std::make_unique<cPrizeBoxAdditionalContol>();
    setMailCallback(&cGameState::onSocialReward);
    readAutoBalance();

    // There is one configuration at a time, so the old one goes first. The edition type and the
    // lite flag are set before the new one is made, because its constructor reads them.
    delete cGameConfig::m_this;
    // Without the key there are no mission caps (the reader alone would answer 0).
    m_editionType = Platform::getBundlePropertyList("config").has("Type") ? getConfigInt("Type") : -1;
    m_lite = getConfigBool("IsLite");
    new cGameConfig(this);

    // The world list has to be loaded before newProfile runs below, which asks it for world
    // numbers to store the mission caps.
    cWorld::loadWorldsInfo(this);
    m_tutorials = std::make_unique<cTutorialManager>();
    g_profile_changed_callback = &cGameState::onNewProfile;
    // Defaults until the profile store is read: no profile is created here.
    newProfile(false);
}

cGameState::~cGameState()
{
    // Only this class's own hook is removed; a different one set since then stays.
    if (g_profile_changed_callback == &cGameState::onNewProfile)
        g_profile_changed_callback = nullptr;
    // The configuration belongs to the state that made it.
    if (cGameConfig::m_this && cGameConfig::m_this->owner() == this)
        delete cGameConfig::m_this;
}

void cGameState::readAutoBalance()
{
    const cXmlHolder document{Engine::cString("game/complexity.xml")};
    const Engine::iXML* balance = childOf(document.get(), "autobalance");
    // Without the section the three balance values keep what they had.
    if (!balance)
        return;
    m_balanceMin << balance->getAttribute("min");
    m_balanceMax << balance->getAttribute("max");
    m_balanceDecrease << balance->getAttribute("decrease");
}

// ---- typed profile access ---------------------------------------------------------

int32_t cGameState::getInt(const char* key, int32_t def)
{
    if (!key)
        return def;
    const auto& props = cProfile::sProps<int>::m_props;
    // Looked up with find, so that reading an absent key does not create an entry for it.
    const auto it = props.find(key);
    return it == props.end() ? def : it->second;
}

void cGameState::setInt(const char* key, int32_t value)
{
    if (key)
        cProfile::sProps<int>::m_props[key] = value;
}

void cGameState::addInt(const char* key, int32_t delta)
{
    // An absent key counts as 0. The sum goes into the map and is stored with the next save.
    setInt(key, getInt(key, 0) + delta);
}

float cGameState::getFloat(const char* key, float def)
{
    if (!key)
        return def;
    const auto& props = cProfile::sProps<float>::m_props;
    const auto it = props.find(key);
    return it == props.end() ? def : it->second;
}

void cGameState::setFloat(const char* key, float value)
{
    if (key)
        cProfile::sProps<float>::m_props[key] = value;
}

const char* cGameState::getString(const char* key, const char* def)
{
    // One buffer serves all calls, so a returned text lasts only until the next successful call;
    // callers that need it longer must copy it. A null or absent key returns def itself, which may
    // be null.
    static std::string s_text;
    if (!key)
        return def;
    const auto& props = cProfile::sProps<Engine::cString>::m_props;
    const auto it = props.find(key);
    if (it == props.end())
        return def;
    s_text = it->second;
    return s_text.c_str();
}

void cGameState::setString(const char* key, const char* value)
{
    // A null value is stored as an empty text, and a null key is ignored.
    if (key)
        cProfile::sProps<Engine::cString>::m_props[key] = value ? value : "";
}

int32_t cGameState::getTime(const char* key, int32_t def)
{
    if (!key)
        return def;
    const auto& props = cProfile::sProps<long>::m_props;
    const auto it = props.find(key);
    return it == props.end() ? def : it->second;
}

void cGameState::setTime(const char* key, int32_t seconds)
{
    if (key)
        cProfile::sProps<long>::m_props[key] = seconds;
}

// ---- bundle configuration ---------------------------------------------------------

int cGameState::getConfigInt(const char* key)
{
    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    // Without a dictionary the answer is -1, while a key absent from the dictionary reads as 0.
    // Callers that must tell these apart have to test for the key themselves.
    if (config.type() != Platform::cPlistValue::Dict)
        return -1;
    const Platform::cPlistValue& value = config[key ? key : ""];
    const int64_t number = value.asInt(0);
    // Values outside the int range are clamped, not wrapped.
    return static_cast<int>(std::clamp<int64_t>(number, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

bool cGameState::getConfigBool(const char* key)
{
    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    if (config.type() != Platform::cPlistValue::Dict)
        return false;
    return config[key ? key : ""].asBool(false);
}

void cGameState::getConfigString(std::string& out, const char* key)
{
    out.clear();
    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    if (config.type() != Platform::cPlistValue::Dict || !key)
        return;
    const std::string name = key;
    const Platform::cPlistValue* value = &config[name];
    // On an iPad the entry with "_hd" after its name wins if there is one; otherwise the plain
    // entry is used.
    if (Platform::isIPad() && config.has(name + "_hd"))
        value = &config[name + "_hd"];
    if (value->type() != Platform::cPlistValue::String)
        return;
    out = value->asString();
    // Longer values are cut to their first 1023 bytes.
    if (out.size() > 1023)
        out.resize(1023);
}

// ---- currencies, lives, flags -------------------------------------------------------

int32_t cGameState::getMoney(const bool& partner) const
{
    return partner ? m_partnerMoney.get() : m_ownMoney.get();
}

bool cGameState::setMoney(const int32_t& value, const bool& partner)
{
    (partner ? m_partnerMoney : m_ownMoney).set(value);
    // A negative value is stored as well; the answer only tells the caller about the sign.
    return value >= 0;
}

bool cGameState::setStars(int32_t value)
{
    m_stars.set(value);
    return value >= 0;
}

bool cGameState::addStars(int amount)
{
    // Tested here because creditStars does nothing without a state and does not report it. With a
    // state the credit is clamped and saved at once.
    if (!cApp::m_gameState)
        return false;
    creditStars(amount);
    return true;
}

void cGameState::setComplexity(int32_t value)
{
    m_complexity = value;
    // Other values leave the game mode as it is.
    if (value == 1)
        m_gameMode = 1;
}

void cGameState::setPaused(bool paused)
{
    m_paused = paused;
    // The device's idle timer runs only while the game is paused.
    setIdleTimerEnabled(paused);
}

// Counts the low eight bits only: 5 gives 2, and 0x1FF gives 8 although it has nine bits set.
int cGameState::countBits(const uint32_t& mask)
{
    int count = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (mask & (1u << bit))
            ++count;
    return count;
}

bool cGameState::isFirstMission() const
{
    // m_lastWorld is an index into the world list, so it is turned into a world number before the
    // comparison.
    return cWorld::getWorldNumber(m_lastWorld) == 100 && m_lastMission == 1;
}

// ---- worlds and progress --------------------------------------------------------------

int32_t cGameState::getWorldCount() const
{
    return cGameConfig::m_this ? static_cast<int32_t>(cGameConfig::m_this->getWorldCount()) : 0;
}

bool cGameState::isWorldComingSoon(uint32_t index) const
{
    // Edition type -1 stands for a bundle without an edition, where no world is held back.
    if (m_editionType == -1 || !cGameConfig::m_this)
        return false;
    return cGameConfig::m_this->isComingSoon(index);
}

// Lowers the count to the stored cap and never raises it: with a cap of 10, 15 becomes 10 and 8
// stays 8. An absent cap or one of -1 leaves the count alone.
void cGameState::capMissionCount(const uint32_t& worldNumber, int32_t& count) const
{
    if (m_editionType == -1)
        return;
    const char* key = formatProfileProperty(PP_WORLD_MISSIONS_COUNT, static_cast<int>(worldNumber));
    const auto& props = cProfile::sProps<int>::m_props;
    const auto it = props.find(key);
    if (it == props.end() || it->second == -1)
        return;
    count = std::min(count, it->second);
}

// Lifts caps that a stored profile still carries for worlds whose configuration no longer has one.
// Worlds with a cap are skipped, and absent entries stay absent, which capMissionCount also reads
// as no cap.
void cGameState::applyMissionCaps() const
{
    const cGameConfig* config = cGameConfig::m_this;
    if (!config)
        return;
    for (uint32_t i = 0; i < config->getWorldCount(); ++i) {
        if (config->getMissionCount(i) != -1)
            continue;
        const char* key =
            formatProfileProperty(PP_WORLD_MISSIONS_COUNT, static_cast<int>(cWorld::getWorldNumber(static_cast<int>(i))));
        auto& props = cProfile::sProps<int>::m_props;
        const auto it = props.find(key);
        if (it != props.end() && it->second != -1)
            it->second = -1;
    }
}

int32_t cGameState::getSpeedUpFactor() const
{
    // In game mode 2 the factor of the shared session wins; without a session the state's own
    // factor is used.
    if (m_gameMode == 2)
        if (const Cooperation::cSessionState* session = Cooperation::cSessionState::get())
            return static_cast<int32_t>(session->getSpeedUpFactor());
    return m_speedUpFactor;
}

// Counts up from mission 0 and stops at the first state that is absent, 0 or -1: states 1, 1, 0
// give 1. An opened mission behind a gap is not seen, and 0 is also the answer when mission 0
// itself is not open.
int32_t cGameState::getLastOpenedMission(const uint32_t& worldNumber) const
{
    if (!cProfile::m_this)
        return 0;
    const auto& props = cProfile::sProps<int>::m_props;
    int32_t last = 0;
    for (int32_t i = 0; i <= kMaxStoredCount; ++i) {
        const auto it = props.find(formatProfileProperty2(PP_WORLD_MISSION_STATE, static_cast<int>(worldNumber), i));
        if (it == props.end() || it->second == 0 || it->second == -1)
            break;
        last = i;
    }
    return last;
}

int32_t cGameState::getWorldScore(uint32_t worldNumber) const
{
    return worldNumber < m_worldScores.size() ? m_worldScores[worldNumber] : 0;
}

void cGameState::setWorldScore(uint32_t worldNumber, int32_t score)
{
    // Keeps the list within the size that load accepts, since save stores the size as the score
    // count.
    if (worldNumber >= static_cast<uint32_t>(kMaxStoredCount)) {
        Platform::log("(WW) World number %u is out of range; its score is not kept.", worldNumber);
        return;
    }
    // The gap is filled with zeros: a first score for world 3 makes four entries.
    if (worldNumber >= m_worldScores.size())
        m_worldScores.resize(worldNumber + 1, 0);
    m_worldScores[worldNumber] = score;
}

cHeroTowerProperties& cGameState::getHeroTowerProperties(int32_t slot)
{
    // A slot that is not in the map yet gets a default entry, which the next save then stores as a
    // tower.
    return m_heroTowers[slot];
}

void cGameState::setHeroTowerProperties(int32_t slot, const cHeroTowerProperties& properties)
{
    m_heroTowers[slot] = properties;
}

// ---- auto-balance factors ----------------------------------------------------------------

float cGameState::getWorldSpeedFactor(int32_t worldIndex) const
{
    // Only the first kFactorWorlds worlds have factors of their own. Others use the upper balance
    // value, as does a world with nothing stored.
    if (worldIndex < 0 || worldIndex >= kFactorWorlds)
        return m_balanceMax;
    // The factor properties of the worlds follow one another, so world index 2 reads the second
    // one after PP_WORLD1_FACTOR_SPEED_MOVE. Their order must not change.
    return getFloat(profilePropertyName(PP_WORLD1_FACTOR_SPEED_MOVE + static_cast<unsigned>(worldIndex)), m_balanceMax);
}

float cGameState::getWorldHealthFactor(int32_t worldIndex) const
{
    if (worldIndex < 0 || worldIndex >= kFactorWorlds)
        return m_balanceMax;
    return getFloat(profilePropertyName(PP_WORLD1_FACTOR_HEALTH + static_cast<unsigned>(worldIndex)), m_balanceMax);
}

void cGameState::setSpeedFactor(float value)
{
    // The factor belongs to the world of m_lastWorld. An index without a factor property is
    // ignored, in step with the range that getWorldSpeedFactor checks.
    if (m_lastWorld >= 0 && m_lastWorld < kFactorWorlds)
        setFloat(profilePropertyName(PP_WORLD1_FACTOR_SPEED_MOVE + static_cast<unsigned>(m_lastWorld)), value);
}

void cGameState::setHealthFactor(float value)
{
    if (m_lastWorld >= 0 && m_lastWorld < kFactorWorlds)
        setFloat(profilePropertyName(PP_WORLD1_FACTOR_HEALTH + static_cast<unsigned>(m_lastWorld)), value);
}

// ---- profile lifecycle -----------------------------------------------------------------

void cGameState::applyVolumes(float sound, float music)
{
    if (Engine::cSoundManager* manager = Engine::cSoundManager::m_this) {
        manager->setSoundVolume(sound);
        manager->setMusicVolume(music);
    }
}

// Resets the members and the profile values listed here. Other keys in the maps are left alone,
// and nothing is written to disk until a save.
void cGameState::newProfile(bool announce)
{
    m_ownMoney.set(0);
    m_partnerMoney.set(0);
    m_stars.set(0);
    m_lives.set(0);
    m_lastWorld = 0;
    m_lastMission = 0;
    m_waves = 0;
    m_worldScores.clear();
    m_speedUpFactor = 6;
    m_speedUp = false;
    m_paused = false;
    m_collectingHeroes = false;
    m_selectedHeroSlot = 0;
    m_prizeBoxState[0] = m_prizeBoxState[1] = m_prizeBoxState[2] = 0;
    m_complexity = 0;

    m_bots.reset();
    m_heroTowers.clear();

    // Written to the maps as well, so that code reading them through getInt agrees with the
    // members before the next save.
    setInt(kShopMoney, 0);
    setInt(kLastWorld, 0);
    setInt(kLastMission, 0);
    setInt(profilePropertyName(PP_UNLOCKED_WORLDS), 1);
    setInt(profilePropertyName(PP_HERO_TOWERS_COUNT), 0);
    setInt(profilePropertyName(PP_SHOP_LAST_OPENED_PAGE), 0);
    setInt(profilePropertyName(PP_ENEMY_SOLDIERS_DIED), 0);

    float sound = 1.0f;
    float music = 1.0f;
    // The volumes come from the device settings, or are 1.0 without them, and are then copied into
    // the profile.
    if (Engine::iSettings* settings = Engine::iSettings::m_this) {
        settings->getFloat(kSound, kSound, sound, 1.0f);
        settings->getFloat(kSound, kMusic, music, 1.0f);
    }
    applyVolumes(sound, music);
    setFloat(kSound, sound);
    setFloat(kMusic, music);

    m_edition = m_lite ? "free" : "full";

    // The caps are stored by world number and not by list index, because capMissionCount looks
    // them up by number.
    if (const cGameConfig* config = cGameConfig::m_this)
        for (uint32_t i = 0; i < config->getWorldCount(); ++i)
            setInt(formatProfileProperty(PP_WORLD_MISSIONS_COUNT,
                                         static_cast<int>(cWorld::getWorldNumber(static_cast<int>(i)))),
                   config->getMissionCount(i));

    if (announce)
        Platform::log(" --- New profile has been created.");
}

void cGameState::load()
{
    // Makes sure that a profile is open before the maps are read.
    getProfile();
    // The static text of getString is copied at once.
    const std::string stored = getString(kApplicationVersion, "");
    std::string running;
    getAppVersion(running, 0);
    // save records the running version, so a difference means that the application changed since
    // the last save; an absent version counts as changed too. Only then is
    // remindme_never_show_by_no cleared.
    const bool changed = stored.empty() || stored != running;
    setInt("remindme_never_show", changed ? 0 : 1);
    if (changed)
        setInt("remindme_never_show_by_no", 0);

    applyMissionCaps();
    applyVolumes(getFloat(kSound, 1.0f), getFloat(kMusic, 1.0f));

    m_stars.set(getInt(kShopMoney, 0));
    m_lastWorld = getInt(kLastWorld, 0);
    m_lastMission = getInt(kLastMission, 0);
    m_complexity = getInt(kComplexity, 0);

    m_worldScores.clear();
    const int32_t scores = getInt(profilePropertyName(PP_WORLDS_SCORE_COUNT), 0);
    // A count outside the range is refused as a whole, before it can size the list.
    if (scores < 0 || scores > kMaxStoredCount) {
        Platform::log("(WW) Profile value worlds_score_count %d is out of range; no world scores are read.", scores);
    } else {
        m_worldScores.assign(static_cast<size_t>(scores), 0);
        auto& props = cProfile::sProps<int>::m_props;
        for (int32_t i = 0; i < scores; ++i) {
            const auto it = props.find(formatProfileProperty(PP_WORLD_SCORE, i));
            if (it == props.end())
                continue;
            // A stored 0 says the same as no entry, so it is removed; the list holds 0 there
            // already. save likewise writes only scores above 0.
            if (it->second == 0)
                props.erase(it);
            else
                m_worldScores[static_cast<size_t>(i)] = it->second;
        }
    }

    loadHeroTowers();

    m_notifications->load();
    m_tutorials->reload();
    if (cApp::m_toolTip)
        cApp::m_toolTip->refreshShownFlags();

    // A single stored value fills all three box states. If the list has no world 200 they keep
    // their values.
    if (cWorld::getWorldIndex(200) >= 0) {
        const int32_t boxes = getInt(formatProfileProperty(PP_PRIZE_BOX_COMPLETED_IN_WORLD_STATE, 200), 0);
        m_prizeBoxState[0] = m_prizeBoxState[1] = m_prizeBoxState[2] = boxes;
    }
    Platform::log(" --- Profile has been loaded.");
}

void cGameState::loadHeroTowers()
{
    m_heroTowers.clear();
    const int32_t count = getInt(profilePropertyName(PP_HERO_TOWERS_COUNT), 0);
    if (count < 0 || count > kMaxStoredCount) {
        Platform::log("(WW) Profile value hero_towers_count %d is out of range; no hero towers are read.", count);
        return;
    }
    // Profiles whose slot ids start at 0 move to 1-based ids as a whole.
    std::vector<int32_t> ids(static_cast<size_t>(count));
    // One id of 0 raises all ids by one: 0, 1, 2 become 1, 2, 3, while 1, 2, 3 stay. The 0 may
    // come last, so all ids are read before a tower is placed. An absent id also reads as 0 and
    // causes the shift.
    int32_t shift = 0;
    for (int32_t i = 0; i < count; ++i) {
        ids[static_cast<size_t>(i)] = getInt(formatProfileProperty(PP_HERO_TOWER_SLOT_ID, i), 0);
        if (ids[static_cast<size_t>(i)] == 0)
            shift = 1;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = ids[static_cast<size_t>(i)];
        if (id < 0 || id > kMaxStoredCount) {
            Platform::log("(WW) Hero tower %d has the bad slot id %d; it is skipped.", i, id);
            continue;
        }
        const int32_t slot = id + shift;
        // The first tower with a slot id keeps the slot.
        if (m_heroTowers.count(slot)) {
            Platform::log("(WW) Hero tower %d repeats the slot id %d; it is skipped.", i, id);
            continue;
        }
        cHeroTowerProperties properties;
        // An absent text reaches fromString as null. The static buffer of getString is used at
        // once, before another call can replace it.
        properties.fromString(getString(formatProfileProperty(PP_HERO_TOWER_SLOT, i), nullptr));
        m_heroTowers.emplace(slot, properties);
    }
}

// Writes the towers under running indexes with the slot id beside each, since slots may have gaps:
// slots 2 and 5 become entries 0 and 1. If the number of towers shrinks, old entries past the
// count remain in the map, but loadHeroTowers does not read them.
void cGameState::saveHeroTowers()
{
    setInt(profilePropertyName(PP_HERO_TOWERS_COUNT), static_cast<int32_t>(m_heroTowers.size()));
    int32_t i = 0;
    for (const auto& entry : m_heroTowers) {
        setInt(formatProfileProperty(PP_HERO_TOWER_SLOT_ID, i), entry.first);
        setString(formatProfileProperty(PP_HERO_TOWER_SLOT, i), entry.second.toString().c_str());
        ++i;
    }
}

// While a batch is open, save only notes that it was asked for. The end of the outermost batch
// then does one real save, and it does none if nobody asked.
cGameState::cSaveBatch::~cSaveBatch()
{
    if (--m_state.m_saveBatches == 0 && m_state.m_saveDue) {
        m_state.m_saveDue = false;
        m_state.save();
    }
}

bool cGameState::save()
{
    if (m_saveBatches > 0) {
        m_saveDue = true;
        // False here means put off, not failed.
        return false;
    }
    Platform::log("--- SaveGame ---");
    cProfile* profile = getProfile();

    setInt(kShopMoney, m_stars.get());
    setInt(kLastWorld, m_lastWorld);
    setInt(kLastMission, m_lastMission);
    setInt(kComplexity, m_complexity);
    std::string version;
    getAppVersion(version, 0);
    setString(kApplicationVersion, version.c_str());

    // The count includes worlds with a score of 0, which are not written themselves, so that load
    // gives the list its full length again.
    setInt(profilePropertyName(PP_WORLDS_SCORE_COUNT), static_cast<int32_t>(m_worldScores.size()));
    for (size_t i = 0; i < m_worldScores.size(); ++i)
        if (m_worldScores[i] > 0)
            setInt(formatProfileProperty(PP_WORLD_SCORE, static_cast<int>(i)), m_worldScores[i]);

    // The tower bar of a running level writes its hero slots itself once it exists.
    saveHeroTowers();

    m_notifications->save();
    m_tutorials->save();
    // Comes after the notifications and tutorials have saved, so that the values they put into the
    // maps are stored with it. The payment call below may set one more value, which waits for the
    // next save.
    const bool saved = profile && profile->save();
    savePaymentsHistory(true);
    Platform::log(" --- Profile has been stored.");
    return saved;
}

// Sends the payment journal to the online profile. save calls it each time with the throttle on,
// so most of the work is skipped until the due time; without the throttle it runs at once.
void cGameState::savePaymentsHistory(bool throttle)
{
    const uint32_t now = Platform::getClockMilliseconds();
    if (!s_paymentsTimerStarted) {
        s_paymentsTimerStarted = true;
        // The first call only starts the clock, so throttled uploads wait for at least a minute.
        s_paymentsDue = now + 60000u;
    }
    if (!tgn::parseIsInitialised() || !cApp::m_gameState)
        return;
    // The signed difference stays right when the 32-bit clock wraps: now 5 and due 4294967290 give
    // 11, so the time has come.
    if (throttle && static_cast<int32_t>(now - s_paymentsDue) < 0)
        return;
    setString(profilePropertyName(PP_PARSE_PROFILE_OBJ_ID), tgn::parseObjectId().c_str());
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!files)
        return;
    std::map<std::string, std::string> values;
    const std::string journal = cTransactions::journalFileName();
    if (!journal.empty() && files->exists(journal)) {
        const std::string text = readFileText(*files, journal);
        if (!text.empty())
            values["PaymentsHistory"] = text;
    }
    // Called with an empty map too when there is no journal or it has no text.
    parseSaveProfile(values);
    // The early returns above leave the due time alone, so a skipped upload is tried again at the
    // next save. After a real one the wait is 80 seconds.
    s_paymentsDue = now + 80000u;
}

// Deletes the stored profile and starts a fresh one for the same user, keeping only the volumes.
// Everything needed from the old profile is read before it is deleted.
void cGameState::resetProfile()
{
    const float music = getFloat(kMusic, 0.5f);
    const float sound = getFloat(kSound, 0.5f);
    cProfile* profile = getProfile();
    const std::string user = profile->getUserName();
    const std::string current = cProfile::readCurrentUser(nullptr, nullptr, false);
    // The user recorded in the store is preferred; the open profile's own name is used if none is
    // recorded.
    profile->deleteProfile(current.empty() ? user.c_str() : current.c_str());
    // The profile is reached through a single static pointer, so the old object goes before the
    // new one is made.
    delete profile;

    new cProfile(user.c_str());
    m_prizeBoxControl = std::make_unique<cPrizeBoxAdditionalContol>();
    // The store's hook announced the new profile.
    newProfile(false);

    // This has to follow newProfile, which overwrites both volumes with those of the device
    // settings.
    setFloat(kMusic, music);
    setFloat(kSound, sound);
    applyVolumes(sound, music);
    if (cApp::m_prices)
        cApp::m_prices->setMultiplier(1.0f);
    setInt("subscribe_stars", cFreeStars::rewardSubscription());
    // Saves the store directly, since newProfile has already put the defaults into the maps.
    if (cProfile::m_this)
        cProfile::m_this->save();
}

// Opens a profile named "user" if none is open, so callers can rely on the store being there. The
// new object is found through m_this.
cProfile* cGameState::getProfile()
{
    if (!cProfile::m_this) {
        new cProfile("user");
        Platform::log(" --- Using profile %s", "user");
    }
    return cProfile::m_this;
}

bool cGameState::isProfileEmpty()
{
    if (!cProfile::hasProfilesFile())
        return true;
    bool fileExists = true;
    const std::string user = cProfile::readCurrentUser(nullptr, &fileExists, false);
    // A recorded user whose file is gone counts as empty. A profiles file without a recorded user
    // does not.
    return !user.empty() && !fileExists;
}

// Pays the reward for a social action, once per profile and kind, when the result is 2. Kind 1
// pays the stored "subscribe_stars"; kind 2 pays "tellafriend_stars", or 100 if that is 0 or
// absent.
void cGameState::onSocialReward(int result, int kind)
{
    if (result != 2)
        return;
    int amount = 0;
    if (kind == 1) {
        if (getInt("is_subscribed", 0) != 0)
            return;
        // The mark is set before the credit, so the save inside creditStars stores both together.
        setInt("is_subscribed", 1);
        amount = getInt("subscribe_stars", 0);
    } else if (kind == 2) {
        if (getInt("is_tellafriend", 0) != 0)
            return;
        setInt("is_tellafriend", 1);
        amount = getInt("tellafriend_stars", 0);
        if (amount == 0)
            amount = 100;
    } else {
        return;
    }
    creditStars(amount);
}

namespace {

// The store calls its hook when a profile opens (before any is read) and
// when it creates one; only the second has an entry for the user already.
bool profileCreated()
{
    const cProfile* profile = cProfile::m_this;
    if (!profile)
        return false;
    try {
        // A lookup that throws counts as no entry.
        return !profile->getCurrentProfileId().empty();
    } catch (...) {
        return false;
    }
}

} // namespace

void cGameState::onNewProfile()
{
    cGameState* state = cApp::m_gameState;
    // While the first state is still being built there may be no current one, and its constructor
    // sets the defaults itself.
    if (!state)
        return;
    state->m_notifications->load();
    state->m_tutorials->reload();
    if (cApp::m_toolTip)
        cApp::m_toolTip->refreshShownFlags();
    // The values are reset in both cases; the argument only decides whether a new profile is
    // logged.
    state->newProfile(profileCreated());
    state->applyMissionCaps();
}

// Has an effect only once the service manager and its login client exist, so it must be called
// after they are set up.
void cGameState::attachLoginListener()
{
    tgn::cServiceManager* services = tgn::cServiceManager::m_this;
    if (!services)
        return;
    if (auto* login = services->getClient<tgn::cLoginClient>())
        login->userIdDelegate() +=
            new tge::delegates::cStaticDelegate<int, const Engine::cString&>(&cGameState::onLoginUserId);
}

void cGameState::onLoginUserId(int userId, const Engine::cString&)
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    // The id is kept as text and saved at once. One that arrives without a current state is
    // dropped.
    setString(profilePropertyName(PP_LOGIN_CLIENT_USER_ID), std::to_string(userId).c_str());
    state->save();
}
