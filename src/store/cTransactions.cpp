/*
 * Turns the purchase service's results into stars, supplies and unlocks. The service calls
 * cTransactionCallback, which hands the result to onStatus(); that credits the product through
 * creditProduct(), then tells the watching delegates and shows the result dialog. Crediting
 * changes the game state, appends to the profile's journal and counters, remembers the transaction
 * id and saves last, since the answer goes back to the service. A remembered id makes a repeated
 * delivery answer true without a second credit. The journal is rewritten as a whole each time, as
 * compact JSON.
 */
#include "cTransactions.h"

#include "cBonusActionBase.h"
#include "cBonusActions.h"
#include "cPrices.h"
#include "cStoreOverlays.h"
#include "cTransactionDelegate.h"

#include "Conversions.h"
#include "Platform.h"
#include "cProfile.h"
#include "game/supplies/cSuppliesControl.h"
#include "game/world/cWorld.h"
#include "iFileManager.h"
#include "iHttpTransport.h"
#include "iXML.h"
#include "online/ReportStandIns.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/widgets/guiText.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ties a product name of the store to the bonus action that holds the pack's stars and supplies.
struct sPackProduct {
    const char* product;
    const char* action;
};

const sPackProduct kPackProducts[] = {
    {"BeginnersPack", "beginners"},         {"CommandersPack", "commanders"},
    {"ReturnersPack", "returners"},         {"FirstMoneyGroupPack", "first_group"},
    {"SecondMoneyGroupPack", "second_group"}, {"ThirdMoneyGroupPack", "third_group"},
};

// Both arrays are indexed by eState; the texts are read once and joined around the product's
// title.
const char* const kLeadKeys[4] = {"buybeg", "buybeg", "buybeg", "buybeg"};
const char* const kClosingKeys[4] = {"buyenddone", "buyendrepear", "buyendfail", "buyendcancel"};

// Accepts "Package1" to "Package9"; "Package10" has nine characters and fails the size test.
bool isStarPackage(const std::string& name)
{
    return name.size() == 8 && name.compare(0, 7, "Package") == 0 && name[7] >= '1' && name[7] <= '9';
}

// Empty pieces are dropped, so "a;b;" and "a;;b" both give a and b, and null gives an empty list.
std::vector<std::string> splitIds(const char* text)
{
    std::vector<std::string> ids;
    std::string current;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == ';') {
            if (!current.empty())
                ids.push_back(current);
            current.clear();
        } else {
            current += *c;
        }
    }
    if (!current.empty())
        ids.push_back(current);
    return ids;
}

// The journal's text through the file manager: false when it does not
// exist or cannot be read (too large included).
bool readJournal(std::string& text)
{
    text.clear();
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    const std::string name = cTransactions::journalFileName();
    if (!files || name.empty() || !files->exists(Engine::cString(name)))
        return false;
    try {
        std::unique_ptr<Engine::iFile> file(files->open(Engine::cString(name)));
        if (!file)
            return false;
        const size_t size = file->getSize();
        if (size > cTransactions::kMaxJournalBytes) {
            Platform::log("(EE) purchase journal '%s' is %zu bytes, above the limit", name.c_str(), size);
            return false;
        }
        text.resize(size);
        // An empty file counts as read, so writeJournal() starts it afresh without calling it
        // damaged. A short read is a failure, and the caller must ignore the text.
        return size == 0 || file->read(&text[0], size) == size;
    } catch (...) {
        return false;
    }
}

void writeString(const char* data, size_t length, std::string& out)
{
    Engine::appendJsonString(out, std::string(data, length));
}

// The shortest "%g" form that reads back as the same double.
void writeDouble(double value, std::string& out)
{
    char text[40];
    // 17 significant digits are enough for every finite double, so the loop ends with an exact
    // form; 0.1 already matches at precision 1.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    out += text;
}

// Compact JSON without white space. (RapidJSON's Writer is not used: the
// first push onto its stack offsets a null pointer.)
void writeCompact(const rapidjson::Value& value, std::string& out)
{
    switch (value.GetType()) {
    case rapidjson::kNullType:
        out += "null";
        break;
    case rapidjson::kFalseType:
        out += "false";
        break;
    case rapidjson::kTrueType:
        out += "true";
        break;
    case rapidjson::kStringType:
        writeString(value.GetString(), value.GetStringLength(), out);
        break;
    case rapidjson::kNumberType:
        // Integers are tried first so that large ones do not lose digits through a double. JSON
        // has no infinity or NaN, so those become null.
        if (value.IsInt64())
            out += std::to_string(value.GetInt64());
        else if (value.IsUint64())
            out += std::to_string(value.GetUint64());
        else if (std::isfinite(value.GetDouble()))
            writeDouble(value.GetDouble(), out);
        else
            out += "null";
        break;
    case rapidjson::kArrayType: {
        out += '[';
        bool first = true;
        for (const auto& item : value.GetArray()) {
            if (!first)
                out += ',';
            first = false;
            writeCompact(item, out);
        }
        out += ']';
        break;
    }
    case rapidjson::kObjectType: {
        out += '{';
        bool first = true;
        for (const auto& member : value.GetObject()) {
            if (!first)
                out += ',';
            first = false;
            // Names are escaped like values, by length, so an embedded zero byte does not cut them
            // short.
            writeString(member.name.GetString(), member.name.GetStringLength(), out);
            out += ':';
            writeCompact(member.value, out);
        }
        out += '}';
        break;
    }
    }
}

} // namespace

// ---- cTransactionCallback -----------------------------------------------------------

bool cTransactionCallback::onPurchased(const Engine::cString& name)
{
    // The answer of onStatus() goes back to the service: true says that the purchase was credited,
    // now or before.
    return m_owner->onStatus(name, cTransactionDelegate::kPurchased);
}

bool cTransactionCallback::onRestored(const Engine::cString& name)
{
    return m_owner->onStatus(name, cTransactionDelegate::kRestored);
}

bool cTransactionCallback::onFailed(const Engine::cString& name)
{
    return m_owner->onStatus(name, cTransactionDelegate::kFailed);
}

bool cTransactionCallback::onCancelled(const Engine::cString& name)
{
    return m_owner->onStatus(name, cTransactionDelegate::kCancelled);
}

// ---- cTransactions ------------------------------------------------------------------

cTransactions::cTransactions() : m_callback(std::make_unique<cTransactionCallback>(this))
{
    // Installed whatever the payments: the service holds transactions left
    // from an earlier run until a callback exists.
    registerFeatures();
}

cTransactions::~cTransactions()
{
    // Only its own callback is taken out; a later cTransactions may have installed another.
    if (g_in_app_purchase && g_in_app_purchase->m_callback == m_callback.get())
        g_in_app_purchase->m_callback = nullptr;
    m_delegates.clear();
}

void cTransactions::registerFeatures()
{
    Engine::cInAppPurchase* service = g_in_app_purchase;
    if (!service)
        return;
    service->m_callback = m_callback.get();
    if (cApp::m_prices) {
        std::vector<std::string> keys;
        cApp::m_prices->getKeys(keys);
        // Existing features are left alone, and the list is complete before the products are
        // requested.
        for (const std::string& key : keys)
            if (!service->getFeature(Engine::cString(key)))
                service->addFeature(Engine::cString(key));
    }
    if (service->canMakePayments())
        service->requestProducts();
}

// A delegate is held once per name. The hint at the end of the range keeps equal names in order of
// registration, which is the order of notification.
void cTransactions::addDelegate(const std::string& name, cTransactionDelegate* delegate)
{
    const auto range = m_delegates.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == delegate)
            return;
    m_delegates.emplace_hint(range.second, name, delegate);
}

void cTransactions::removeDelegate(const std::string& name, cTransactionDelegate* delegate)
{
    const auto range = m_delegates.equal_range(name);
    // erase() gives the next valid iterator, so the loop goes on without touching the removed
    // node.
    for (auto it = range.first; it != range.second;)
        it = it->second == delegate ? m_delegates.erase(it) : std::next(it);
}

int cTransactions::notifyDelegates(const std::string& name, int state, int amount)
{
    // A copy: a delegate may remove another (or itself) while it handles the result.
    std::vector<cTransactionDelegate*> delegates;
    const auto range = m_delegates.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        delegates.push_back(it->second);
    int taken = 0;
    for (cTransactionDelegate* delegate : delegates) {
        // The pointer is only compared until it is found registered again; a delegate destroyed by
        // an earlier one has unregistered itself and is never called.
        bool live = false;
        const auto now = m_delegates.equal_range(name);
        for (auto it = now.first; it != now.second && !live; ++it)
            live = it->second == delegate;
        if (live && delegate->onTransaction(name, state, amount) == 1)
            ++taken;
    }
    return taken;
}

// Crediting comes before the delegates, so a screen that reacts finds the new stars and supplies
// in place. Failed and cancelled results are reported and shown, but answer false.
bool cTransactions::onStatus(const std::string& name, int state)
{
    Engine::cInAppPurchase::Feature* feature =
        g_in_app_purchase ? g_in_app_purchase->getFeature(Engine::cString(name)) : nullptr;
    const int value = feature ? feature->value : 0;
    const std::string transactionId = feature ? std::string(feature->transactionId) : std::string();
    bool result = false;
    if (state == cTransactionDelegate::kPurchased || state == cTransactionDelegate::kRestored) {
        // Without an id a repeat cannot be recognised, so the product is credited each time. A
        // known id also skips the delegates and the dialog.
        if (!transactionId.empty() && isCredited(transactionId)) {
            Platform::log("(II) purchase of %s: transaction %s was credited before; nothing is credited again",
                          name.c_str(), transactionId.c_str());
            return true;
        }
        result = creditProduct(name, value, state == cTransactionDelegate::kRestored, transactionId);
    }
    notifyDelegates(name, state, value);
    showResult(name, state);
    return result;
}

// Has no transaction id, so nothing is remembered and two calls credit a star package twice.
bool cTransactions::credit(const std::string& name, int value)
{
    return creditProduct(name, value, false, std::string());
}

// An unknown product or an unsold world returns before the journal, so neither the entries nor the
// counters grow for it. The id is remembered before save(), so it is set together with the credit.
bool cTransactions::creditProduct(const std::string& name, int value, bool restored, const std::string& transactionId)
{
    cGameState* state = cApp::m_gameState;
    if (!state) {
        Platform::log("(WW) purchase of %s: there is no game state to credit it", name.c_str());
        return false;
    }
    // Products one owns once: a restore re-applies the unlock; the journal
    // counts the purchase only once.
    bool ownedOnce = false;
    if (name == "DailyBonus") {
        cGameState::setInt("daily_permanent_bonus_buy", 1);
        ownedOnce = true;
    } else if (name == "World2" || name == "World3") {
        if (!creditWorld(name))
            return false;
        ownedOnce = true;
    } else if (isStarPackage(name)) {
        // A value of 1 or less is taken as no amount: the price list's amount is used, promotion
        // included. With a value of 500 exactly 500 stars are added.
        int amount = value;
        if (value <= 1)
            amount = cApp::m_prices ? cApp::m_prices->getPriceText(name).amount : 0;
        state->setStars(state->getStars() + amount);
        cGameState::setInt("buy_stars_count", cGameState::getInt("buy_stars_count", 0) + 1);
        if (name != "Package1" && name != "Package2")
            cGameState::setInt("ads_disabled", 1);
    } else {
        const sPackProduct* pack = nullptr;
        for (const sPackProduct& entry : kPackProducts)
            if (name == entry.product)
                pack = &entry;
        if (!pack) {
            Platform::log("(WW) purchase of %s: no such product; nothing is credited", name.c_str());
            return false;
        }
        creditPack(pack->action);
    }
    // writeJournal() also raises the purchase count and the money total, so a repeated restore
    // must not reach it. A restore with no entry, such as on a new device, is still written.
    if (!(restored && ownedOnce && journalHasEntry(name)))
        writeJournal(name);
    rememberCredited(transactionId);
    if (!state->save()) {
        Platform::log("(EE) purchase of %s: the game state was not saved; the purchase stays with the store",
                      name.c_str());
        return false;
    }
    Platform::log("(II) purchase of %s credited", name.c_str());
    return true;
}

bool cTransactions::creditWorld(const std::string& name)
{
    // Zero stands for no world found. The loop does not stop at a match, so the last world with
    // this purchase name decides.
    int number = 0;
    {
        const cXmlHolder document{Engine::cString(cWorld::kWorldsFile)};
        const int count = cApp::m_gameState->getWorldCount();
        for (int i = 0; document && i < count; ++i) {
            const Engine::iXML* world = cWorld::getWorldXml(document.get(), i);
            if (!world || Engine::cString(world->getAttribute("purchase")) != Engine::cString(name))
                continue;
            int worldNumber = 0;
            worldNumber << world->getAttribute("world_number");
            number = worldNumber;
        }
    }
    if (number == 0) {
        Platform::log("(EE) purchase of %s: no world of \"%s\" is sold as it; nothing is credited",
                      name.c_str(), cWorld::kWorldsFile);
        return false;
    }
    char key[64];
    std::snprintf(key, sizeof key, "world_%d_missions_count", number);
    const int32_t cap = cGameState::getInt(key, 0);
    // A repeated restore reads this -1 back as the cap and so skips the step below.
    cGameState::setInt(key, -1);
    // The mission at the former cap opens when the one before it is won.
    if (cap > 0) {
        char previous[64], capped[64];
        std::snprintf(previous, sizeof previous, "world_%d_mission_%d_state", number, cap - 1);
        std::snprintf(capped, sizeof capped, "world_%d_mission_%d_state", number, cap);
        // With a cap of 10, mission 9 at state 2 or more moves mission 10 from 0 to 1; a state
        // already above 0 is kept.
        if (cGameState::getInt(previous, 0) >= 2 && cGameState::getInt(capped, 0) == 0)
            cGameState::setInt(capped, 1);
    }
    return true;
}

void cTransactions::creditPack(const char* actionName)
{
    cBonusActionBase* action = findBonusAction(actionName);
    if (!action) {
        Platform::log("(WW) pack action '%s' is not registered: its stars and supplies are not credited",
                      actionName);
        return;
    }
    // Stopped here, the offer is no longer active when cPaymentGroupDialog hears of the purchase.
    action->stop();
    cGameState* state = cApp::m_gameState;
    state->setStars(state->getStars() + action->getBonusStars());
    const cBonusActionBase::Supplies supplies = action->getSupplies();
    cSuppliesControl* control = cApp::m_suppliesControl;
    // The stars stay credited even when there is no supplies control.
    if (!control)
        return;
    cSuppliesControl::sSupplyState counters[cSuppliesControl::kTypeCount];
    // Counts are read before any unlock, so the final count is the one held before plus the
    // pack's: 2 and 3 give 5.
    for (int type = 0; type < cSuppliesControl::kTypeCount; ++type)
        control->readSupply(counters[type], type);
    for (int type = 0; type < cSuppliesControl::kTypeCount; ++type)
        if (!counters[type].unlocked && supplies[static_cast<size_t>(type)] > 0) {
            // The local copy is updated too, since writeSupply() below would otherwise write the
            // supply back as locked.
            control->unlockSupply(type);
            counters[type].unlocked = true;
        }
    for (int type = 0; type < cSuppliesControl::kTypeCount; ++type)
        if (supplies[static_cast<size_t>(type)] >= 1) {
            counters[type].count += supplies[static_cast<size_t>(type)];
            control->writeSupply(type, counters[type]);
        }
}

bool cTransactions::isCredited(const std::string& transactionId)
{
    if (transactionId.empty() || !cApp::m_gameState)
        return false;
    const std::vector<std::string> ids = splitIds(cGameState::getString(kCreditedKey, ""));
    return std::find(ids.begin(), ids.end(), transactionId) != ids.end();
}

void cTransactions::rememberCredited(const std::string& transactionId)
{
    // An id holding the separator would be split when read back and could never match.
    if (transactionId.empty() || transactionId.find(';') != std::string::npos)
        return;
    std::vector<std::string> ids = splitIds(cGameState::getString(kCreditedKey, ""));
    ids.push_back(transactionId);
    // The oldest ids stand first and go first: were kCreditedKept 3, a fourth id would push out
    // the first.
    if (ids.size() > kCreditedKept)
        ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(kCreditedKept));
    std::string text;
    for (const std::string& id : ids)
        text += id + ";";
    cGameState::setString(kCreditedKey, text.c_str());
}

void cTransactions::showResult(const std::string& name, int state)
{
    if (state < 0 || state > 3)
        return;
    // The layout is loaded with the first result; if it is missing, the next result tries again.
    // By then the delegates have been told, so a missing layout costs only the message.
    if (!m_loaded) {
        const cXmlHolder document{Engine::cString(kLayoutFile)};
        if (!document) {
            Platform::log("(WW) the purchase result cannot be shown: \"%s\" is missing", kLayoutFile);
            return;
        }
        load(document.get());
        if (childOf(document.get(), "description")) {
            m_description = new guiText(kDescriptionId, document.get(), "description");
            addObject(m_description);
        }
        recenter();
    }
    if (!m_textsRead) {
        // State i uses slots 2i and 2i + 1, so a failed purchase, state 2, shows slots 4 and 5.
        for (int i = 0; i < 4; ++i) {
            cApp::getText(m_texts[static_cast<size_t>(i * 2)], kLeadKeys[i], kMessagesFile);
            cApp::getText(m_texts[static_cast<size_t>(i * 2 + 1)], kClosingKeys[i], kMessagesFile);
        }
        m_textsRead = true;
    }
    // The title stays empty for a product the service does not know.
    Engine::cWString title;
    if (g_in_app_purchase)
        if (const Engine::cInAppPurchase::Feature* feature = g_in_app_purchase->getFeature(Engine::cString(name)))
            title = Engine::cWString(feature->title);
    const size_t s = static_cast<size_t>(state);
    if (m_description)
        m_description->setText(m_texts[s * 2] + title + m_texts[s * 2 + 1]);
    show(true);
}

bool cTransactions::processInput(float frameTime)
{
    const bool done = cDialog::processInput(frameTime);
    // Hidden but kept loaded, so the next result reuses it.
    if (done)
        show(false);
    return done;
}

// ---- the journal --------------------------------------------------------------------

std::string cTransactions::journalFileName()
{
    // The name follows the current profile, so each profile has its own journal. An empty answer
    // means there is none: readJournal() fails and writeJournal() only updates the counters.
    Engine::cProfile* profile = Engine::cProfile::m_this;
    if (!profile || !Engine::iFileManager::m_this)
        return std::string();
    try {
        return Engine::cProfile::getProfilesPath() + profile->getCurrentProfileId() + "_alloc_full_chunk.dt";
    } catch (const char*) {
        return std::string();
    }
}

std::string cTransactions::journalPrice(const Engine::cWString& defaultPrice)
{
    const std::string text = Engine::cString(defaultPrice);
    size_t start = 0;
    // Drops a leading currency sign: "$4.99" gives "4.99". What follows the number stays, and a
    // text without digits gives an empty one.
    while (start < text.size() && !std::isdigit(static_cast<unsigned char>(text[start])))
        ++start;
    return text.substr(start);
}

std::string cTransactions::journalDate(const std::tm& local)
{
    char text[96];
    // Years count from 1900 and months from 0 in std::tm. Nothing is padded, so five past nine is
    // 9:5:0.
    std::snprintf(text, sizeof text, "%d:%d:%d:%d:%d:%d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Works on text alone and touches no file. Empty text starts a new journal; text that does not
// parse to an object does too, but sets damaged so that the caller can keep the old file.
std::string cTransactions::appendJournalEntry(const std::string& existing, const std::string& name,
                                              const std::string& price, const std::string& date, bool* damaged)
{
    if (damaged)
        *damaged = false;
    rapidjson::Document root;
    bool fresh = existing.empty();
    if (!fresh) {
        const rapidjson::ParseResult parsed = Engine::parseJsonText(existing.data(), existing.size(), root);
        if (!parsed || !root.IsObject()) {
            fresh = true;
            if (damaged)
                *damaged = true;
        }
    }
    auto& allocator = root.GetAllocator();
    rapidjson::Value purchases(rapidjson::kArrayType);
    if (fresh) {
        // Drops whatever a failed parse left in the document.
        root.SetObject();
        root.AddMember("version", rapidjson::Value(1), allocator);
    } else {
        // Every "purchases" member goes (a repeated one too); the first array is kept.
        bool taken = false;
        // The search starts again after each erase, because erasing moves the members behind it.
        for (auto member = root.FindMember("purchases"); member != root.MemberEnd();
             member = root.FindMember("purchases")) {
            if (!taken && member->value.IsArray()) {
                purchases = member->value;   // moves
                taken = true;
            }
            root.EraseMember(member);        // keeps the order of the others
        }
    }
    rapidjson::Value entry(rapidjson::kObjectType);
    // The allocator makes these strings copies held by the document, not pointers into the
    // arguments.
    entry.AddMember("purchase_id", rapidjson::Value(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), allocator),
                    allocator);
    entry.AddMember("price", rapidjson::Value(price.c_str(), static_cast<rapidjson::SizeType>(price.size()), allocator),
                    allocator);
    entry.AddMember("data", rapidjson::Value(date.c_str(), static_cast<rapidjson::SizeType>(date.size()), allocator),
                    allocator);
    purchases.PushBack(entry, allocator);
    // Added last, so the list ends up behind the members kept from the old text.
    root.AddMember("purchases", purchases, allocator);

    std::string text;
    writeCompact(root, text);
    return text;
}

// A missing, unreadable or unparsable journal answers false, which lets a restore be written.
bool cTransactions::journalHasEntry(const std::string& name)
{
    std::string text;
    if (!readJournal(text) || text.empty())
        return false;
    rapidjson::Document root;
    if (!Engine::parseJsonText(text.data(), text.size(), root) || !root.IsObject())
        return false;
    const auto purchases = root.FindMember("purchases");
    if (purchases == root.MemberEnd() || !purchases->value.IsArray())
        return false;
    for (const auto& entry : purchases->value.GetArray()) {
        if (!entry.IsObject())
            continue;
        const auto id = entry.FindMember("purchase_id");
        if (id != entry.MemberEnd() && id->value.IsString() && name == id->value.GetString())
            return true;
    }
    return false;
}

void cTransactions::writeJournal(const std::string& name)
{
    const std::string fileName = journalFileName();
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    // The default price is used, not the localized one, so the total keeps to the price list's own
    // figures.
    const std::string price = cApp::m_prices ? journalPrice(cApp::m_prices->getPriceText(name).defaultPrice) : "";
    if (files && !fileName.empty()) {
        std::string existing;
        // A file found on disk but not by exists() makes readJournal() fail, and so is treated as
        // damaged and set aside.
        const bool exists = files->exists(Engine::cString(fileName)) ||
                            files->existsOnDisk(files->getCommonPath() + Engine::cString(fileName));
        const bool read = exists && readJournal(existing);
        if (exists && !read)
            existing.clear();
        bool damaged = exists && !read;
        bool unparsed = false;
        const std::string text =
            appendJournalEntry(existing, name, price, journalDate(Platform::getLocalWallTime()), &unparsed);
        damaged = damaged || unparsed;
        if (damaged) {
            // Kept aside: its entries are not lost for good.
            const Engine::cString kept = Engine::cString(fileName) + ".damaged";
            Platform::log("(EE) purchase journal '%s' is damaged; it is kept as '%s' and a new one started",
                          fileName.c_str(), kept.c_str());
            try {
                files->move(files->getCommonPath() + Engine::cString(fileName), kept);
            } catch (...) {
            }
        }
        // A write error is logged and goes no further: the counters below and the credit still
        // stand.
        const int error = files->replaceCommonFile(Engine::cString(fileName), text.data(), text.size());
        if (error != 0)
            Platform::log("(EE) purchase journal '%s' is not written: %s", fileName.c_str(), std::strerror(error));
    }
    // updateMoneyGroup() works from both values, so it must run after them. An empty price reads
    // as 0: the count rises by one and the total stays.
    cGameState::setInt("purchase_count", cGameState::getInt("purchase_count", 0) + 1);
    const float total = cGameState::getFloat("total_money_purchases", 0.0f);
    cGameState::setFloat("total_money_purchases", total + static_cast<float>(std::strtod(price.c_str(), nullptr)));
    Engine::updateMoneyGroup();
}
