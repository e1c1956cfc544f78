// The profile key table and its formatting into per-key slots.

#include "cProfileProperties.h"

#include "EngineAssert.h"

#include <cstdio>
#include <cstring>

// Builds the texts under which profile values are kept, from a key number and up to two numbers.
// The table is indexed by eProfileProperty, so an entry's position is its meaning: a text added,
// dropped or moved here needs the same change in the enumeration, and a table that is too short
// would end in null pointers. A format call goes through fill, which checks the index and lets
// formatProfileKeyInto write into the static buffer of that key. The returned pointer refers to
// that shared buffer, so the next formatting of the same key changes the text behind it.
const char* const profilePropertyNames[PP_COUNT] = {
    "tower_%d_level_%d_max_sublevel",
    "world_%d_mission_%d_state",
    "unlocked_worlds",
    "hero_towers_count",
    "hero_tower_%d_slot",
    "hero_tower_%d_slot_id",
    "hero_towers_additional",
    "shop_last_opened_page",
    "mission_lives_start",
    "is_tip_%d_shown",
    "is_olympic_bonus_shown",
    "enemy_soldiers_died",
    "towers_c_builded",
    "notification_already_shown",
    "tutorial_already_shown",
    "world_%d_stars",
    "world_%d_mission_%d_stars",
    "worlds_score_count",
    "world_%d_score",
    "world_%d_missions_count",
    "world_%d_mission_%d_score",
    "is_world_%d_comming_soon",
    "finish_missions_count",
    "buy_stars_count",
    "autorepairs",
    "ressurections",
    "securitystrikes",
    "godhands",
    "shop_opened_bonus",
    "new_packs_already_shown",
    "login_client_user_id",
    "bonus_action_start_time",
    "bonus_action_gone_time",
    "bonus_action_pause_time",
    "beginer_dialog_again_time",
    "hero_towers_in_collection",
    "hero_towers_in_collection_n_slot",
    "prize_box_completed_in_world_%d_state",
    "christmas_action_start_time",
    "christmas_action_gone_time",
    "christmas_action_pause_time",
    "christmas_action_2013_2014_start_time",
    "christmas_action_2013_2014_gone_time",
    "christmas_action_2013_2014_pause_time",
    "olympics_bonus_action_start_time",
    "olympics_bonus_action_gone_time",
    "olympics_bonus_action_pause_time",
    "beginners_action_start_time",
    "beginners_action_gone_time",
    "beginners_action_pause_time",
    "commanders_action_start_time",
    "commanders_action_gone_time",
    "commanders_action_pause_time",
    "world_%d_commanders_action",
    "returners_action_start_time",
    "returners_action_gone_time",
    "returners_action_pause_time",
    "first_money_group_action_start_time",
    "first_money_group_action_gone_time",
    "first_money_group_action_pause_time",
    "first_money_group_action_period_time",
    "second_money_group_action_start_time",
    "second_money_group_action_gone_time",
    "second_money_group_action_pause_time",
    "second_money_group_action_period_time",
    "third_money_group_action_start_time",
    "third_money_group_action_gone_time",
    "third_money_group_action_pause_time",
    "third_money_group_action_period_time",
    "fifty_percent_action_start_time",
    "fifty_percent_action_gone_time",
    "fifty_percent_action_pause_time",
    "promocode",
    "all_missions_complite_dlg_showed_mission",
    "tournament_score_for_send",
    "halloween_buff_type",
    "halloween_buff_number",
    "ads_disabled",
    "one_dollar_payment",
    "daily_permanent_bonus_buy",
    "daily_last_day_pack_number",
    "daily_last_date",
    "last_visit_date",
    "is_first_time_game_start",
    "last_story_post_time",
    "last_played_world",
    "last_saved_profile_score",
    "facebook_id",
    "facebook_friends_count",
    "facebook_game_friends_count",
    "session_count",
    "watch_video_count",
    "world1_factor_speed_move",
    "world2_factor_speed_move",
    "world3_factor_speed_move",
    "world4_factor_speed_move",
    "world5_factor_speed_move",
    "world6_factor_speed_move",
    "world7_factor_speed_move",
    "world8_factor_speed_move",
    "world9_factor_speed_move",
    "world1_factor_health",
    "world2_factor_health",
    "world3_factor_health",
    "world4_factor_health",
    "world5_factor_health",
    "world6_factor_health",
    "world7_factor_health",
    "world8_factor_health",
    "world9_factor_health",
    "parse_profile_obj_id",
    "inapp_action_start_time",
    "supply_action_start_time",
    "research_action_start_time",
    "experience_action_start_time",
    "award_action_start_time",
    "inapp_action_gone_time",
    "supply_action_gone_time",
    "research_action_gone_time",
    "experience_action_gone_time",
    "award_action_gone_time",
    "inapp_action_pause_time",
    "supply_action_pause_time",
    "research_action_pause_time",
    "experience_action_pause_time",
    "award_action_pause_time",
    "money_group",
    "purchase_count",
    "total_money_purchases",
    "last_payments",
    "current_app_version",
};

namespace {

// One row for each key, so texts of two different keys can be held at the same time, while two
// texts of one key cannot.
char s_slots[PP_COUNT][kProfilePropertySlot];

// Common path of both format operations; the caller's numbers are only read during the call.
const char* fill(unsigned int index, const int* numbers, size_t count)
{
    // The index is unsigned, so a negative number converted to it becomes huge and is refused here
    // as well.
    if (index >= PP_COUNT)
        return nullptr;
    // Keys without placeholders take this path too and come out unchanged, whatever the numbers
    // are.
    formatProfileKeyInto(s_slots[index], profilePropertyNames[index], numbers, count);
    return s_slots[index];
}

} // namespace

// Each "%d" is replaced by the next number; when they run out: 0 and a soft
// assertion. The text is cut at the slot size.
void formatProfileKeyInto(char (&out)[kProfilePropertySlot], const char* key, const int* numbers, size_t count)
{
    // A null key is treated as an empty one, so the slot still ends up as a valid empty string.
    if (!key)
        key = "";
    size_t length = 0;
    size_t used = 0;
    // Appends what still fits and drops the rest. The length never passes 99, so the subtraction
    // cannot wrap: at length 98 a text of 3 characters has room for 1.
    auto put = [&](const char* text, size_t n) {
        const size_t room = kProfilePropertySlot - 1 - length;
        const size_t take = n < room ? n : room;
        std::memcpy(out + length, text, take);
        length += take;
    };
    // With 2 and 5, "world_%d_mission_%d_state" becomes "world_2_mission_5_state".
    for (const char* p = key; *p; ++p) {
        // Looking one character ahead stays inside the text, because p[1] is at worst the
        // terminator. Other forms such as "%5d" or "%%" are copied as they stand.
        if (p[0] == '%' && p[1] == 'd') {
            int value = 0;
            if (used < count)
                value = numbers[used];
            else
                ENGINE_SOFT_ASSERT(false, "profile key has more placeholders than numbers");
            ++used;
            // The longest 32-bit value, -2147483648, takes 11 characters and the terminator.
            char digits[16];
            const int n = std::snprintf(digits, sizeof digits, "%d", value);
            put(digits, n > 0 ? static_cast<size_t>(n) : 0);
            // Steps onto the 'd'; the loop's own increment then passes it.
            ++p;
        } else {
            put(p, 1);
        }
    }
    // The room kept back in put guarantees a place for the terminator, even when the text was cut.
    out[length] = '\0';
}

// Gives the raw pattern with its placeholders still in it, and leaves the key's slot untouched.
const char* profilePropertyName(unsigned int index)
{
    return index < PP_COUNT ? profilePropertyNames[index] : nullptr;
}

// The parameter itself serves as an array of one. A key with two placeholders gets 0 for the
// second: 3 turns "world_%d_mission_%d_stars" into "world_3_mission_0_stars".
const char* formatProfileProperty(unsigned int index, int value)
{
    return fill(index, &value, 1);
}

// The order of the arguments is the order of the placeholders, so for the mission keys the world
// comes first.
const char* formatProfileProperty2(unsigned int index, int first, int second)
{
    const int numbers[2] = {first, second};
    return fill(index, numbers, 2);
}
