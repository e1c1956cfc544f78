// The profile key table and the filling of its placeholders.

#include "state/cProfileProperties.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Checks the profile key table against a list written out by hand, and the two formatting calls
// against a small filler of its own. kKeys is indexed by the same number that profilePropertyName
// takes, so a row's position matters as much as its text. The formatting calls return a pointer
// into a slot that belongs to the key, so a caller that needs the text beyond the next call for
// that key has to copy it. The last test works on a slot of its own, to reach the length limit
// that table keys stay below.
struct sKey {
    const char* text;
    int placeholders;
};

// Every key as the profile files spell it.
const sKey kKeys[PP_COUNT] = {
    {"tower_%d_level_%d_max_sublevel", 2}, {"world_%d_mission_%d_state", 2}, {"unlocked_worlds", 0},
    {"hero_towers_count", 0}, {"hero_tower_%d_slot", 1}, {"hero_tower_%d_slot_id", 1},
    {"hero_towers_additional", 0}, {"shop_last_opened_page", 0}, {"mission_lives_start", 0},
    {"is_tip_%d_shown", 1}, {"is_olympic_bonus_shown", 0}, {"enemy_soldiers_died", 0},
    {"towers_c_builded", 0}, {"notification_already_shown", 0}, {"tutorial_already_shown", 0},
    {"world_%d_stars", 1}, {"world_%d_mission_%d_stars", 2}, {"worlds_score_count", 0},
    {"world_%d_score", 1}, {"world_%d_missions_count", 1}, {"world_%d_mission_%d_score", 2},
    {"is_world_%d_comming_soon", 1}, {"finish_missions_count", 0}, {"buy_stars_count", 0},
    {"autorepairs", 0}, {"ressurections", 0}, {"securitystrikes", 0}, {"godhands", 0},
    {"shop_opened_bonus", 0}, {"new_packs_already_shown", 0}, {"login_client_user_id", 0},
    {"bonus_action_start_time", 0}, {"bonus_action_gone_time", 0}, {"bonus_action_pause_time", 0},
    {"beginer_dialog_again_time", 0}, {"hero_towers_in_collection", 0}, {"hero_towers_in_collection_n_slot", 0},
    {"prize_box_completed_in_world_%d_state", 1}, {"christmas_action_start_time", 0},
    {"christmas_action_gone_time", 0}, {"christmas_action_pause_time", 0},
    {"christmas_action_2013_2014_start_time", 0}, {"christmas_action_2013_2014_gone_time", 0},
    {"christmas_action_2013_2014_pause_time", 0}, {"olympics_bonus_action_start_time", 0},
    {"olympics_bonus_action_gone_time", 0}, {"olympics_bonus_action_pause_time", 0},
    {"beginners_action_start_time", 0}, {"beginners_action_gone_time", 0}, {"beginners_action_pause_time", 0},
    {"commanders_action_start_time", 0}, {"commanders_action_gone_time", 0}, {"commanders_action_pause_time", 0},
    {"world_%d_commanders_action", 1}, {"returners_action_start_time", 0}, {"returners_action_gone_time", 0},
    {"returners_action_pause_time", 0}, {"first_money_group_action_start_time", 0},
    {"first_money_group_action_gone_time", 0}, {"first_money_group_action_pause_time", 0},
    {"first_money_group_action_period_time", 0}, {"second_money_group_action_start_time", 0},
    {"second_money_group_action_gone_time", 0}, {"second_money_group_action_pause_time", 0},
    {"second_money_group_action_period_time", 0}, {"third_money_group_action_start_time", 0},
    {"third_money_group_action_gone_time", 0}, {"third_money_group_action_pause_time", 0},
    {"third_money_group_action_period_time", 0}, {"fifty_percent_action_start_time", 0},
    {"fifty_percent_action_gone_time", 0}, {"fifty_percent_action_pause_time", 0}, {"promocode", 0},
    {"all_missions_complite_dlg_showed_mission", 0}, {"tournament_score_for_send", 0},
    {"halloween_buff_type", 0}, {"halloween_buff_number", 0}, {"ads_disabled", 0}, {"one_dollar_payment", 0},
    {"daily_permanent_bonus_buy", 0}, {"daily_last_day_pack_number", 0}, {"daily_last_date", 0},
    {"last_visit_date", 0}, {"is_first_time_game_start", 0}, {"last_story_post_time", 0},
    {"last_played_world", 0}, {"last_saved_profile_score", 0}, {"facebook_id", 0},
    {"facebook_friends_count", 0}, {"facebook_game_friends_count", 0}, {"session_count", 0},
    {"watch_video_count", 0}, {"world1_factor_speed_move", 0}, {"world2_factor_speed_move", 0},
    {"world3_factor_speed_move", 0}, {"world4_factor_speed_move", 0}, {"world5_factor_speed_move", 0},
    {"world6_factor_speed_move", 0}, {"world7_factor_speed_move", 0}, {"world8_factor_speed_move", 0},
    {"world9_factor_speed_move", 0}, {"world1_factor_health", 0}, {"world2_factor_health", 0},
    {"world3_factor_health", 0}, {"world4_factor_health", 0}, {"world5_factor_health", 0},
    {"world6_factor_health", 0}, {"world7_factor_health", 0}, {"world8_factor_health", 0},
    {"world9_factor_health", 0}, {"parse_profile_obj_id", 0}, {"inapp_action_start_time", 0},
    {"supply_action_start_time", 0}, {"research_action_start_time", 0}, {"experience_action_start_time", 0},
    {"award_action_start_time", 0}, {"inapp_action_gone_time", 0}, {"supply_action_gone_time", 0},
    {"research_action_gone_time", 0}, {"experience_action_gone_time", 0}, {"award_action_gone_time", 0},
    {"inapp_action_pause_time", 0}, {"supply_action_pause_time", 0}, {"research_action_pause_time", 0},
    {"experience_action_pause_time", 0}, {"award_action_pause_time", 0}, {"money_group", 0},
    {"purchase_count", 0}, {"total_money_purchases", 0}, {"last_payments", 0}, {"current_app_version", 0},
};

// The key with its placeholders filled by 11 and 22 as a reader would write it.
std::string expected(const std::string& key)
{
    // Written without printf, so that a mistake in the tested formatting cannot repeat itself in
    // the expected text. "world_%d_mission_%d_state" becomes "world_11_mission_22_state", and a
    // key with one placeholder takes just the 11, so the same result serves for both formatting
    // calls.
    std::string out;
    int next = 11;
    for (size_t i = 0; i < key.size(); ++i) {
        // At the last character compare() sees a single character, which never equals "%d", so the
        // look-ahead cannot run past the end.
        if (key.compare(i, 2, "%d") == 0) {
            out += std::to_string(next);
            next += 11;
            // Steps over the 'd'; the loop's own increment has moved past only one of the two
            // characters.
            ++i;
        } else {
            out += key[i];
        }
    }
    return out;
}

TEST(ProfileKeys, EveryKeyIsSpelledAndFilledAsTheProfilesUseIt)
{
    // A list with fewer rows than PP_COUNT still compiles and leaves null texts at its end, which
    // the comparison of names then reports.
    for (unsigned i = 0; i < PP_COUNT; ++i) {
        // Stops at the first difference, since one missing or extra row shifts the rows after it
        // and would make them fail too.
        ASSERT_STREQ(profilePropertyName(i), kKeys[i].text) << "key " << i;
        // Made anew for each key, so that an assertion counts against the key that caused it.
        LogCapture log;
        // Keys with no placeholder or one get more numbers than they use here; the surplus has to
        // be ignored without an assertion.
        EXPECT_EQ(formatProfileProperty2(i, 11, 22), expected(kKeys[i].text)) << "key " << i;
        // Keys with two placeholders are left out, because a single number makes them log the
        // assertion that the check below forbids.
        if (kKeys[i].placeholders < 2) {
            EXPECT_EQ(formatProfileProperty(i, 11), expected(kKeys[i].text)) << "key " << i;
        }
        EXPECT_FALSE(log.contains("Assert")) << "key " << i;
    }
    // 130 is the last number with a key and 131 the first without one. A new key therefore needs
    // these limits moved as well as a row in kKeys.
    EXPECT_STREQ(profilePropertyName(130), "current_app_version");
    EXPECT_EQ(profilePropertyName(131), nullptr);
    EXPECT_EQ(formatProfileProperty(131, 1), nullptr);
    EXPECT_EQ(formatProfileProperty2(131, 1, 2), nullptr);
    // The largest unsigned value, which is also what -1 turns into when passed as a key number.
    EXPECT_EQ(formatProfileProperty2(UINT_MAX, 1, 2), nullptr);
}

TEST(ProfileKeys, PlaceholdersTakeTheNumbersInOrderAndNothingElse)
{
    EXPECT_STREQ(formatProfileProperty2(PP_WORLD_MISSION_STATE, 3, 7), "world_3_mission_7_state");
    // INT_MIN gives the longest text an int can have, eleven characters with its sign.
    EXPECT_STREQ(formatProfileProperty2(PP_WORLD_MISSION_STATE, INT_MIN, -1),
                 "world_-2147483648_mission_-1_state");
    // One number for two placeholders: the second is 0, with a soft assertion.
    LogCapture log;
    EXPECT_STREQ(formatProfileProperty(PP_WORLD_MISSION_STATE, 5), "world_5_mission_0_state");
    EXPECT_TRUE(log.contains("Assert Message("));
}

TEST(ProfileKeys, EachKeyHasItsOwnSlot)
{
    // Both pointers are kept uncopied and read after the second call. If the keys shared one
    // buffer, score would by then read "world_1_mission_1_state".
    const char* score = formatProfileProperty(PP_WORLD_SCORE, 2);
    const char* state = formatProfileProperty2(PP_WORLD_MISSION_STATE, 1, 1);
    EXPECT_STREQ(score, "world_2_score");
    EXPECT_STREQ(state, "world_1_mission_1_state");
    // Compares the addresses, not the texts.
    EXPECT_NE(score, state);
    // The same key formatted again reuses its slot.
    const std::string first = formatProfileProperty(PP_WORLD_SCORE, 100);
    // This call overwrites what score points to, which is why the text for 100 was copied into a
    // std::string first.
    const char* second = formatProfileProperty(PP_WORLD_SCORE, 200);
    EXPECT_EQ(second, score);
    EXPECT_EQ(first, "world_100_score");
    EXPECT_STREQ(second, "world_200_score");
}

TEST(ProfileKeys, ALongTextIsCutAtNinetyNineCharacters)
{
    char slot[kProfilePropertySlot];
    // 95 letters and the underscore make 96 characters, which leaves room for three of the 99. Of
    // 123456 only "123" fits, and "_7" is lost entirely.
    const std::string longKey = std::string(95, 'k') + "_%d_%d";
    const int numbers[2] = {123456, 7};
    formatProfileKeyInto(slot, longKey.c_str(), numbers, 2);
    // strlen also depends on the terminating zero being written into the last place of the slot
    // when the text is cut.
    EXPECT_EQ(std::strlen(slot), kProfilePropertySlot - 1);
    EXPECT_EQ(std::string(slot), std::string(95, 'k') + "_123");
}

} // namespace
