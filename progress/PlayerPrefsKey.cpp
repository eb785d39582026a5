/*
 * Puts pet needs, coins and time stamps into the preference store and reads them back, beside the
 * two over-UI tests and the reset of the per-run statics. Each setter bounds its number before
 * storing it, while the getters hand on whatever is stored, or the key's default. Stamps travel as
 * decimal text: tickText writes them, and readTicks parses them back and overwrites an entry it
 * cannot use. Apart from the run statics the class keeps no state of its own.
 */
#include "progress/PlayerPrefsKey.h"

#include <charconv>
#include <string_view>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/time/time.h"
#include "platform/ui/ui.h"
#include "progress/PrefsKeys.h"

namespace pet {
namespace {
// Pulls a value to the nearer end of the range: -5 becomes 0, 130 becomes 100, 80 stays.
int32_t clampNeed(int32_t v) {
    return v < 0 ? 0 : (v > 100 ? 100 : v);
}

// A signed decimal integer with optional blanks around it and an optional '+'.
bool parseDecimal(std::string_view text, int64_t& out) {
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    size_t b = text.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return false;
    // For " +42\n" the first non-blank is at 1 and the last at 3, so the length is 3 and "+42"
    // remains.
    text = text.substr(b, text.find_last_not_of(kBlanks) - b + 1);
    // from_chars takes a leading minus but no plus, so the plus is cut by hand. Without the check
    // after it, "+-5" would pass as -5.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') return false;
    }
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars stops at the first character that is no digit and still reports success, so "12x"
    // is refused only by the pointer test. A number too big for 64 bits fails through ec.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}
}  // namespace

int32_t PlayerPrefsKey::HungerValue() {
    return pf::prefs().getInt(keys::HungerValue, keys::HungerValueDefault);
}
void PlayerPrefsKey::HungerValue(int32_t value) {
    pf::prefs().setInt(keys::HungerValue, clampNeed(value));
}
int32_t PlayerPrefsKey::SleepValue() {
    return pf::prefs().getInt(keys::SleepValue, keys::SleepValueDefault);
}
void PlayerPrefsKey::SleepValue(int32_t value) {
    pf::prefs().setInt(keys::SleepValue, clampNeed(value));
}
int32_t PlayerPrefsKey::HappyValue() {
    return pf::prefs().getInt(keys::HappyValue, keys::HappyValueDefault);
}
void PlayerPrefsKey::HappyValue(int32_t value) {
    pf::prefs().setInt(keys::HappyValue, clampNeed(value));
}

int32_t PlayerPrefsKey::GetGameCoins() {
    return pf::prefs().getInt(keys::GameCoins, keys::GameCoinsDefault);
}

void PlayerPrefsKey::AddGameCoins(int32_t Coins) {
    // 64-bit sum so that a huge reward cannot wrap into a negative balance.
    int64_t balance = static_cast<int64_t>(GetGameCoins()) + Coins;
    // Coins may be negative: a balance of 30 with -50 added stores 0.
    if (balance < 0) balance = 0;
    if (balance > INT32_MAX) balance = INT32_MAX;
    pf::prefs().setInt(keys::GameCoins, static_cast<int32_t>(balance));
}

bool PlayerPrefsKey::IsMouseOverUI() {
    return pf::ui::eventSystem().kitIsPointerOver();
}

bool PlayerPrefsKey::IsPointerOverScreenUI() {
    if (pf::ui::eventSystem().isPointerOverGameObject()) return true;
    // MoreCloseTime starts at 0, so this also holds during the first half second of game time.
    return pf::Time::time() - MoreCloseTime < 0.5f;
}

// These values repeat the initialisers in the header; a static added or changed there needs the
// same change here.
void PlayerPrefsKey::resetRunStatics() {
    IsFirstLoad = true;
    IsShowAdsBefore = false;
    IsShowNativeMore = false;
    GameSceneAdsShowNum = 0;
    GameSceneAdsShowNumMax = 2;
    MoreCloseTime = 0;
    isShowFullAds = false;
    WeatherID = 0;
    IsAutoWeather = true;
    Sound_state = false;
    _sceneToLoad = sceneNames::GameScene;
    IsShowLoadingAds = false;
    SaveArea = {};
    CurrentState = PlayerState::Control;
}

int64_t PlayerPrefsKey::nowTicks() {
    return pf::Time::nowTicks();
}

std::string PlayerPrefsKey::tickText(int64_t ticks) {
    return std::to_string(ticks);
}

int64_t PlayerPrefsKey::readTicks(std::string_view key, int64_t now) {
    pf::Prefs& prefs = pf::prefs();  // read every frame for each need: one service lookup
    // Nothing is written for a missing key, so each later read follows the clock until a stamp is
    // stored.
    if (!prefs.hasKey(key)) return now;
    // A null result turns into an empty view, which parseDecimal refuses, so it is handled like
    // unreadable text.
    const std::string* stored = prefs.findString(key);
    // A view: the stamp is read every frame, and only a bad one (written over below) is logged.
    const std::string_view text = stored ? std::string_view(*stored) : std::string_view();
    int64_t v = 0;
    if (!parseDecimal(text, v)) {
        // The warning comes before the write because text still points into the stored string,
        // which setString may replace.
        pf::log::warning("PlayerPrefsKey: the stamp under \"{}\" does not parse (\"{}\"); stamping it now", key, text);
        pf::prefs().setString(key, tickText(now));
        return now;
    }
    // Outside the calendar a stamp is garbage, and its distance to now could overflow.
    if (v < pf::kMinTicks || v > pf::kMaxTicks) {
        pf::log::warning("PlayerPrefsKey: the time stamp {} of {} is outside the calendar; stamping it now", v, key);
        pf::prefs().setString(key, tickText(now));
        return now;
    }
    return v;
}

// Takes its own clock reading, which can be later than a `now` the caller obtained before.
void PlayerPrefsKey::writeTicksNow(const std::string& key) {
    pf::prefs().setString(key, tickText(nowTicks()));
}

std::string PlayerPrefsKey::birthdayText(int year, int month, int day) {
    pf::DateTime d;
    d.year = year;
    d.month = month;
    d.day = day;
    return d.roundTrip();
}

}  // namespace pet
