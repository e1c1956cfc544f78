#pragma once
// The table of profile key texts. Some keys are printf-like patterns with one
// or two "%d" placeholders (a world number, a mission, a tower kind, a slot);
// the format operations fill them into one buffer slot per key, so a
// formatted key stays valid until the same key is formatted again. Code that
// needs two texts of one key at a time copies the first one.

#include <cstddef>

enum eProfileProperty : unsigned int {
    PP_TOWER_LEVEL_MAX_SUBLEVEL = 0,
    PP_WORLD_MISSION_STATE = 1,
    PP_UNLOCKED_WORLDS = 2,
    PP_HERO_TOWERS_COUNT = 3,
    PP_HERO_TOWER_SLOT = 4,
    PP_HERO_TOWER_SLOT_ID = 5,
    PP_HERO_TOWERS_ADDITIONAL = 6,
    PP_SHOP_LAST_OPENED_PAGE = 7,
    PP_MISSION_LIVES_START = 8,
    PP_IS_TIP_SHOWN = 9,
    PP_IS_OLYMPIC_BONUS_SHOWN = 10,
    PP_ENEMY_SOLDIERS_DIED = 11,
    PP_TOWERS_C_BUILDED = 12,
    PP_NOTIFICATION_ALREADY_SHOWN = 13,
    PP_TUTORIAL_ALREADY_SHOWN = 14,
    PP_WORLD_STARS = 15,
    PP_WORLD_MISSION_STARS = 16,
    PP_WORLDS_SCORE_COUNT = 17,
    PP_WORLD_SCORE = 18,
    PP_WORLD_MISSIONS_COUNT = 19,
    PP_WORLD_MISSION_SCORE = 20,
    PP_IS_WORLD_COMING_SOON = 21,
    PP_FINISH_MISSIONS_COUNT = 22,
    PP_BUY_STARS_COUNT = 23,
    PP_AUTOREPAIRS = 24,
    PP_RESSURECTIONS = 25,
    PP_SECURITYSTRIKES = 26,
    PP_GODHANDS = 27,
    PP_SHOP_OPENED_BONUS = 28,
    PP_NEW_PACKS_ALREADY_SHOWN = 29,
    PP_LOGIN_CLIENT_USER_ID = 30,
    PP_BONUS_ACTION_START_TIME = 31,
    PP_BONUS_ACTION_GONE_TIME = 32,
    PP_BONUS_ACTION_PAUSE_TIME = 33,
    PP_BEGINER_DIALOG_AGAIN_TIME = 34,
    PP_HERO_TOWERS_IN_COLLECTION = 35,
    PP_HERO_TOWERS_IN_COLLECTION_N_SLOT = 36,
    PP_PRIZE_BOX_COMPLETED_IN_WORLD_STATE = 37,
    PP_CHRISTMAS_ACTION_START_TIME = 38,
    PP_CHRISTMAS_ACTION_GONE_TIME = 39,
    PP_CHRISTMAS_ACTION_PAUSE_TIME = 40,
    PP_CHRISTMAS_ACTION_2013_2014_START_TIME = 41,
    PP_CHRISTMAS_ACTION_2013_2014_GONE_TIME = 42,
    PP_CHRISTMAS_ACTION_2013_2014_PAUSE_TIME = 43,
    PP_OLYMPICS_BONUS_ACTION_START_TIME = 44,
    PP_OLYMPICS_BONUS_ACTION_GONE_TIME = 45,
    PP_OLYMPICS_BONUS_ACTION_PAUSE_TIME = 46,
    PP_BEGINNERS_ACTION_START_TIME = 47,
    PP_BEGINNERS_ACTION_GONE_TIME = 48,
    PP_BEGINNERS_ACTION_PAUSE_TIME = 49,
    PP_COMMANDERS_ACTION_START_TIME = 50,
    PP_COMMANDERS_ACTION_GONE_TIME = 51,
    PP_COMMANDERS_ACTION_PAUSE_TIME = 52,
    PP_WORLD_COMMANDERS_ACTION = 53,
    PP_RETURNERS_ACTION_START_TIME = 54,
    PP_RETURNERS_ACTION_GONE_TIME = 55,
    PP_RETURNERS_ACTION_PAUSE_TIME = 56,
    PP_FIRST_MONEY_GROUP_ACTION_START_TIME = 57,
    PP_FIRST_MONEY_GROUP_ACTION_GONE_TIME = 58,
    PP_FIRST_MONEY_GROUP_ACTION_PAUSE_TIME = 59,
    PP_FIRST_MONEY_GROUP_ACTION_PERIOD_TIME = 60,
    PP_SECOND_MONEY_GROUP_ACTION_START_TIME = 61,
    PP_SECOND_MONEY_GROUP_ACTION_GONE_TIME = 62,
    PP_SECOND_MONEY_GROUP_ACTION_PAUSE_TIME = 63,
    PP_SECOND_MONEY_GROUP_ACTION_PERIOD_TIME = 64,
    PP_THIRD_MONEY_GROUP_ACTION_START_TIME = 65,
    PP_THIRD_MONEY_GROUP_ACTION_GONE_TIME = 66,
    PP_THIRD_MONEY_GROUP_ACTION_PAUSE_TIME = 67,
    PP_THIRD_MONEY_GROUP_ACTION_PERIOD_TIME = 68,
    PP_FIFTY_PERCENT_ACTION_START_TIME = 69,
    PP_FIFTY_PERCENT_ACTION_GONE_TIME = 70,
    PP_FIFTY_PERCENT_ACTION_PAUSE_TIME = 71,
    PP_PROMOCODE = 72,
    PP_ALL_MISSIONS_COMPLITE_DLG_SHOWED_MISSION = 73,
    PP_TOURNAMENT_SCORE_FOR_SEND = 74,
    PP_HALLOWEEN_BUFF_TYPE = 75,
    PP_HALLOWEEN_BUFF_NUMBER = 76,
    PP_ADS_DISABLED = 77,
    PP_ONE_DOLLAR_PAYMENT = 78,
    PP_DAILY_PERMANENT_BONUS_BUY = 79,
    PP_DAILY_LAST_DAY_PACK_NUMBER = 80,
    PP_DAILY_LAST_DATE = 81,
    PP_LAST_VISIT_DATE = 82,
    PP_IS_FIRST_TIME_GAME_START = 83,
    PP_LAST_STORY_POST_TIME = 84,
    PP_LAST_PLAYED_WORLD = 85,
    PP_LAST_SAVED_PROFILE_SCORE = 86,
    PP_FACEBOOK_ID = 87,
    PP_FACEBOOK_FRIENDS_COUNT = 88,
    PP_FACEBOOK_GAME_FRIENDS_COUNT = 89,
    PP_SESSION_COUNT = 90,
    PP_WATCH_VIDEO_COUNT = 91,
    PP_WORLD1_FACTOR_SPEED_MOVE = 92,    // ... world 9 at 100
    PP_WORLD1_FACTOR_HEALTH = 101,       // ... world 9 at 109
    PP_PARSE_PROFILE_OBJ_ID = 110,
    PP_INAPP_ACTION_START_TIME = 111,    // five actions: 111..115
    PP_INAPP_ACTION_GONE_TIME = 116,     // 116..120
    PP_INAPP_ACTION_PAUSE_TIME = 121,    // 121..125
    PP_MONEY_GROUP = 126,
    PP_PURCHASE_COUNT = 127,
    PP_TOTAL_MONEY_PURCHASES = 128,
    PP_LAST_PAYMENTS = 129,
    PP_CURRENT_APP_VERSION = 130,
    PP_COUNT = 131
};

// Longest formatted key, terminator included.
constexpr size_t kProfilePropertySlot = 100;

extern const char* const profilePropertyNames[PP_COUNT];

// The key text; null for an index above 130.
const char* profilePropertyName(unsigned int index);
// The key with its "%d" placeholders replaced in order by the numbers, in the
// key's own slot (cut at 99 characters); null for an index above 130. A key
// with more placeholders than numbers gets 0 for the missing ones (and a
// soft assertion); nothing else of the text is interpreted.
const char* formatProfileProperty(unsigned int index, int value);
const char* formatProfileProperty2(unsigned int index, int first, int second);

// The filling itself: key into slot (at most kProfilePropertySlot - 1
// characters and the terminator).
void formatProfileKeyInto(char (&slot)[kProfilePropertySlot], const char* key, const int* numbers, size_t count);
