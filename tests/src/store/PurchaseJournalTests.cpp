// The purchase journal: its exact bytes, what an existing journal keeps, a
// damaged or oversized one, the statistics and money group it feeds, and
// the days since install.

#include "TransactionsFixture.h"

#include "DateTime.h"
#include "store/cStoreOverlays.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

using namespace transactions_test;

// Compares the purchase journal byte for byte and checks the profile numbers that go with it. The
// wall clock is pinned to a local time, counted in microseconds, so dates in the journal are
// predictable. A test may plant a journal with writeRaw; writeJournal then appends an entry and
// updates the purchase count, money total and money group in the profile, and journalText reads
// the file back. Tests that count from zero clear the profile maps first.
constexpr int64_t kMicros = 1000000;

// Takes local time, so the journal shows the same hour in whatever time zone the test runs.
int64_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm time{};
    // The tm structure counts years from 1900 and months from 0, so March 2014 is stored as 114
    // and 2.
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date.
    time.tm_isdst = -1;
    // The seconds are widened to 64 bits before the multiplication, which would overflow 32 bits.
    return static_cast<int64_t>(std::mktime(&time)) * kMicros;
}

class PurchaseJournal : public TransactionsFixture {
protected:
    void SetUp() override
    {
        TransactionsFixture::SetUp();
        Platform::setWallClockSource([] { return localTime(2014, 3, 7, 9, 5, 12); });
    }
    void TearDown() override
    {
        Platform::setWallClockSource(nullptr);
        TransactionsFixture::TearDown();
    }
    void writeRaw(const std::string& text) const
    {
        // Written through the file manager because the journal is scrambled on disk; plain bytes
        // put there directly would not read back as this text.
        Engine::iFileManager::m_this->replaceCommonFile(Engine::cString(cTransactions::journalFileName()),
                                                         text.data(), text.size());
    }
};

TEST_F(PurchaseJournal, TheFirstPurchaseWritesTheCompactJournalAndTheStatistics)
{
    startStore();
    const std::string name = cTransactions::journalFileName();
    // The last 28 characters are the file name itself, whatever folder comes before it.
    ASSERT_EQ(name.substr(name.size() - 28), "00000001_alloc_full_chunk.dt");
    cTransactions::writeJournal("Package3");
    EXPECT_EQ(journalText(),
              R"({"version":1,"purchases":[{"purchase_id":"Package3","price":"4.99","data":"2014:3:7:9:5:12"}]})");
    EXPECT_EQ(cGameState::getInt("purchase_count", 0), 1);
    EXPECT_FLOAT_EQ(cGameState::getFloat("total_money_purchases", 0), 4.99f);
    // The default of -1 tells a group that was never stored from group 0.
    EXPECT_EQ(cGameState::getInt("money_group", -1), 1);

    // A second purchase appends, oldest first; the file on disk is scrambled.
    cTransactions::writeJournal("BeginnersPack");
    EXPECT_EQ(journalText(), R"({"version":1,"purchases":[{"purchase_id":"Package3","price":"4.99","data":)"
                             R"("2014:3:7:9:5:12"},{"purchase_id":"BeginnersPack","price":"9.99","data":)"
                             R"("2014:3:7:9:5:12"}]})");
    // Reads the raw bytes past the file manager, where the product's name must not be legible.
    EXPECT_EQ(readWholeFile(folders.documents() + "/" + name).find("Package3"),
              std::string::npos);
    // Two purchases, 4.99 and 9.99, move the player from group 1 to group 2.
    EXPECT_EQ(cGameState::getInt("money_group", -1), 2);
}

TEST_F(PurchaseJournal, AnExistingJournalKeepsItsMembersInOrderWithThePurchasesLast)
{
    startStore();
    struct Row {
        const char* label;
        const char* before;
        const char* after;
    };
    const char* entry = R"({"purchase_id":"Package1","price":"0.99","data":"2014:3:7:9:5:12"})";
    // Other members keep their order while purchases moves to the end. A value that is no array is
    // replaced, and of two purchases members the first wins, so "B" is dropped. Only an empty file
    // gains a version; an object without one stays without. Numbers keep their value but not
    // always their spelling: 1e-7 becomes 1e-07.
    const Row rows[] = {
        {"members kept as read", R"({"purchases":[{"purchase_id":"Old"}],"version":2,"note":{"a":[1,2]}})",
         R"({"version":2,"note":{"a":[1,2]},"purchases":[{"purchase_id":"Old"},ENTRY]})"},
        {"purchases not an array", R"({"version":1,"purchases":"x"})", R"({"version":1,"purchases":[ENTRY]})"},
        {"no purchases", R"({"other":true})", R"({"other":true,"purchases":[ENTRY]})"},
        {"purchases twice", R"({"purchases":[{"purchase_id":"A"}],"version":1,"purchases":[{"purchase_id":"B"}]})",
         R"({"version":1,"purchases":[{"purchase_id":"A"},ENTRY]})"},
        {"an empty file", "", R"({"version":1,"purchases":[ENTRY]})"},
        {"texts and numbers written back as read",
         R"({ "note" : "a\"b\\c\u0001\u00e9/", "n": -3, "f": 2.5, "e": 1e-7, "big": 18446744073709551615, "z": null })",
         R"({"note":"a\"b\\c\u0001é/","n":-3,"f":2.5,"e":1e-07,"big":18446744073709551615,"z":null,"purchases":[ENTRY]})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        writeRaw(row.before);
        cTransactions::writeJournal("Package1");
        std::string expected = row.after;
        // ENTRY is a five-letter placeholder that occurs once in each expected text.
        expected.replace(expected.find("ENTRY"), 5, entry);
        EXPECT_EQ(journalText(), expected);
    }
}

TEST_F(PurchaseJournal, ADamagedOrOversizedJournalIsKeptAsideAndANewOneStarted)
{
    startStore();
    const std::string name = cTransactions::journalFileName();
    const std::string fresh =
        R"({"version":1,"purchases":[{"purchase_id":"Package1","price":"0.99","data":"2014:3:7:9:5:12"}]})";
    // The three cases are valid JSON that is not an object, a text cut off in the middle, and a
    // file one byte over the limit.
    for (const std::string& bad : {std::string("[1,2,3]"), std::string(R"({"purchases":[)"),
                                   std::string(cTransactions::kMaxJournalBytes + 1, ' ')}) {
        // Cut to 16 characters, as the oversized case would otherwise print its whole length.
        SCOPED_TRACE(bad.substr(0, 16));
        // The copy set aside in the previous round is removed, so the check below proves that this
        // round made its own.
        std::remove((folders.documents() + "/" + name + ".damaged").c_str());
        writeRaw(bad);
        cTransactions::writeJournal("Package1");
        EXPECT_EQ(journalText(), fresh);
        EXPECT_TRUE(Engine::iFileManager::m_this->existsOnDisk(Engine::iFileManager::m_this->getCommonPath() +
                                                               Engine::cString(name + ".damaged")));
        EXPECT_TRUE(log.contains("(EE) purchase journal")) << log.text();
    }
}

TEST_F(PurchaseJournal, TheMoneyGroupOfThePurchases)
{
    struct Row {
        const char* label;
        std::vector<const char*> products;
        float total;
        int group;
    };
    // No purchase is group 0 and a single one up to and including 5.00 is group 1. A second
    // purchase gives group 2 even at a total of 1.98, and so does a single one of 9.99. A product
    // without a price still counts as a purchase, adding nothing to the total.
    const Row rows[] = {
        {"none", {}, 0.0f, 0},
        {"one at 0.99", {"Package1"}, 0.99f, 1},
        {"two at 0.99", {"Package1", "Package1"}, 1.98f, 2},
        {"one at exactly 5.00", {"Package9"}, 5.0f, 1},
        {"one at 9.99 without a currency sign", {"BeginnersPack"}, 9.99f, 2},
        {"a product without a price", {"Mystery"}, 0.0f, 1},
    };
    startStore();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        profile_test::clearProfileMaps();
        for (const char* product : row.products)
            cTransactions::writeJournal(product);
        EXPECT_EQ(cGameState::getInt("purchase_count", 0), static_cast<int>(row.products.size()));
        EXPECT_NEAR(cGameState::getFloat("total_money_purchases", 0), row.total, 1e-4);
        // Called directly because the row without products never reaches writeJournal; the call
        // both returns the group and stores it.
        EXPECT_EQ(static_cast<int>(Engine::updateMoneyGroup()), row.group);
        EXPECT_EQ(cGameState::getInt("money_group", -1), row.group);
    }
}

TEST_F(PurchaseJournal, PricesDropLeadingNonDigitsAndDatesHaveNoLeadingZeros)
{
    EXPECT_EQ(cTransactions::journalPrice(L"$4.99"), "4.99");
    EXPECT_EQ(cTransactions::journalPrice(L"4.99"), "4.99") << "its first digit stays";
    // Everything before the first digit is dropped, letters and blanks as well as the sign.
    EXPECT_EQ(cTransactions::journalPrice(L"US$ 0.49"), "0.49");
    EXPECT_EQ(cTransactions::journalPrice(L""), "");
    std::tm time{};
    time.tm_year = 2014 - 1900;
    // Month 11 is December and must be written as 12.
    time.tm_mon = 11;
    time.tm_mday = 31;
    time.tm_hour = 23;
    time.tm_min = 0;
    time.tm_sec = 9;
    EXPECT_EQ(cTransactions::journalDate(time), "2014:12:31:23:0:9");
}

TEST_F(PurchaseJournal, DaysAndWeeksSinceInstallCountCalendarDays)
{
    startStore();
    struct Row {
        int64_t first, later;
        int days;
    };
    // Midnights count, not elapsed hours: the first pair is two minutes apart and gives 1. The
    // last is 13 days and 13 hours apart and gives 14, which makes two weeks.
    const Row rows[] = {
        {localTime(2014, 3, 7, 23, 59, 0), localTime(2014, 3, 8, 0, 1, 0), 1},
        {localTime(2013, 12, 31, 12, 0, 0), localTime(2014, 1, 1, 12, 0, 0), 1},
        {localTime(2014, 2, 28, 12, 0, 0), localTime(2014, 3, 1, 1, 0, 0), 1},
        {localTime(2014, 3, 1, 12, 0, 0), localTime(2014, 3, 15, 1, 0, 0), 14},
    };
    for (const Row& row : rows) {
        // Forgets the install day of the previous row.
        profile_test::clearProfileMaps();
        int64_t now = row.first;
        // The clock reads now by reference, so assigning it below moves the time without setting a
        // new source.
        Platform::setWallClockSource([&now] { return now; });
        // The first call on a cleared profile fixes the install day; the repeat shows that asking
        // again on that day still gives 0.
        EXPECT_EQ(Engine::getDaysSinceInstall(), 0);
        EXPECT_EQ(Engine::getDaysSinceInstall(), 0);
        now = row.later;
        EXPECT_EQ(Engine::getDaysSinceInstall(), row.days);
        EXPECT_EQ(Engine::getWeeksSinceInstall(), row.days / 7);
    }
    Platform::setWallClockSource(nullptr);
}

} // namespace
