/*
 * Builds the birthday panel: wheels for year, month and day, a title and a privacy button, all
 * tied to one UIAge component that is handed back to the caller. Each wheel gets its rows from a
 * list of name and text pairs, and each row points back to that component. The two sounds are
 * computed, so no audio files are needed. The start button belongs to the caller and is just
 * passed through.
 */
#include "scenes/prefabs/AgePanel.h"

#include <cmath>
#include <vector>

#include "frame/GalleryLevelViewAge.h"
#include "platform/kits/wheel_list.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes::prefabs {
namespace {

constexpr float kItemSpacing = 90;

// Both pointers refer to components owned by the scene's objects; this struct merely carries them
// back to agePanel and must not delete them.
struct Wheel {
    pf::kits::WheelList* list;
    std::vector<pet::GalleryLevelViewAge*> items;
};

Wheel wheel(pf::Scene& scene, pf::GameObject& panel, std::string name, float x, const char* dateType,
            const std::vector<std::pair<std::string, std::string>>& items, pet::UIAge& age) {
    namespace w = widgets;
    // Five rows high: 5 * 90 = 450.
    pf::GameObject& go = w::rect(scene, panel, std::move(name), {0.5f, 0.5f}, {x, -20}, {280, kItemSpacing * 5});
    go.add<pf::ui::Image>().sprite = "wheel";
    Wheel out{&go.add<pf::kits::WheelList>(), {}};
    out.list->itemSpacing = kItemSpacing;
    out.list->onCenterChanged.bind(age, "PlayClick");
    for (const auto& [itemName, text] : items) {
        // Rows all start at the centre; the list spaces them by itemSpacing.
        pf::GameObject& item = w::rect(scene, go, itemName, {0.5f, 0.5f}, {0, 0}, {260, kItemSpacing});
        auto& label = item.add<pf::ui::Text>();
        label.text = text;
        label.fontSize = 48;
        label.alignment = pf::ui::Text::Alignment::MiddleCenter;
        auto& view = item.add<pet::GalleryLevelViewAge>();
        view.AgeManager = age;
        view.DateType = dateType;
        out.items.push_back(&view);
    }
    return out;
}

}  // namespace

std::shared_ptr<pf::AudioClip> uiTone(std::string name, float hz, float seconds) {
    constexpr int kRate = 22050;
    const int n = static_cast<int>(seconds * kRate);
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        // The fade depends on the share of the length played, so a tone of any length ends at
        // e^-12 of its start, practically silent, and does not click when it stops.
        s[static_cast<size_t>(i)] = 0.4f * std::exp(-t * 12 / seconds) * std::sin(2 * pf::math::kPi * hz * t);
    }
    return pf::AudioClip::fromSamples(std::move(name), std::move(s), 1, kRate);
}

pet::UIAge& agePanel(pf::Scene& scene, pf::GameObject& parent, pf::ui::Button* startButton) {
    namespace w = widgets;
    pf::GameObject& panel = w::rect(scene, parent, "AgePanel", {0.5f, 0.5f}, {0, 120}, {960, 760});
    panel.add<pf::ui::Image>().sprite = "panel";
    auto& age = panel.add<pet::UIAge>();
    auto& player = panel.add<pf::AudioSource>();
    age.AudioSet = player;
    age.ClickClip = uiTone("Click", 1800, 0.03f);
    age.StartClip = uiTone("Start", 660, 0.2f);
    age.StartButton = startButton;

    w::label(scene, panel, "Title", {0.5f, 1}, {0, -60}, {900, 80}, "When is your birthday?", 44).raycastTarget = false;

    const int thisYear = pf::Time::now().year;
    // The first row shows dashes under the name "1", so the wheel does not open on a real year.
    std::vector<std::pair<std::string, std::string>> years{{"1", "----"}};
    // A hundred years, newest first: in 2024 that would be 2024 down to 1925.
    for (int y = thisYear; y > thisYear - 100; --y) years.emplace_back(std::to_string(y), std::to_string(y));
    std::vector<std::pair<std::string, std::string>> months, days;
    for (int m = 1; m <= 12; ++m) months.emplace_back(std::to_string(m), std::to_string(m));
    for (int d = 1; d <= 31; ++d) days.emplace_back(std::to_string(d), std::to_string(d));

    age.YearManager = *wheel(scene, panel, "YearWheel", -300, "Year", years, age).list;
    age.MonthManager = *wheel(scene, panel, "MonthWheel", 0, "Month", months, age).list;
    Wheel day = wheel(scene, panel, "DayWheel", 300, "Day", days, age);
    age.DayManager = *day.list;
    // Day rows are also handed over one by one, unlike months and years, since the number of valid
    // days depends on the month.
    for (auto* item : day.items) age.dateItems.emplace_back(item);

    w::button(scene, panel, "PrivateUrl", {0.5f, 0}, {0, 50}, {420, 70}, "Privacy policy")
        .onClick.bind(age, "PrivateUrl");
    return age;
}

}  // namespace scenes::prefabs
