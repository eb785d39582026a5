// The age gate on its wheels: the day wheel follows the year and month, the start button
// waits for a real year, the stored birthday is the first of the month, the wheels can be
// driven by the pointer as well as from code, and Play below the panel takes its click
// whatever month is picked.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "frame/FrameSettings.h"
#include "frame/GalleryLevelViewAge.h"
#include "frame/UIAge.h"
#include "platform/prefs/prefs.h"
#include "progress/PrefsKeys.h"
#include "scenes/prefabs/AgePanel.h"
#include "scenes/prefabs/Widgets.h"
#include "tests/support/headless.h"

namespace {

testing_support::HeadlessOptions inYear(int year) {
    testing_support::HeadlessOptions o;
    o.date = pf::DateTime{year, 12, 23, 9, 0, 0, 0};
    return o;
}

class AgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::World& world = h.world();
        pf::Scene scene(world, "AgeTest", -1, world.buildScene());
        world.beginBuild();
        pf::GameObject& canvas = scenes::widgets::canvas(scene, "Canvas");
        start = &scenes::widgets::button(scene, canvas, "PlayBtnClick", {0.5f, 0}, {0, 200}, {400, 120}, "Play");
        age = &scenes::prefabs::agePanel(scene, canvas, start);
        world.endBuild();
        h.frames(1);
    }

    // Centres the named item at once, then lets the items report.
    void centre(pf::kits::WheelList& wheel, int number) {
        int i = wheel.indexOf(std::to_string(number));
        ASSERT_GE(i, 0) << number;
        wheel.jumpTo(i);
        h.frames(1);
    }
    void pick(int year, int month) {
        centre(*age->YearManager, year);
        centre(*age->MonthManager, month);
    }
    int shownDays() const {
        int n = 0;
        for (auto& d : age->dateItems) n += d->gameObject().activeSelf() ? 1 : 0;
        return n;
    }

    // The year wheel counts back from the device's year: "1", 2026, 2025, …
    testing_support::Headless h{inYear(2026)};
    pf::ui::Button* start = nullptr;
    pet::UIAge* age = nullptr;
};

TEST_F(AgeTest, DayWheelHoldsTheDaysOfThePickedMonth) {
    struct Case {
        int year, month;
        bool monthFirst;  // the year's report then reads the month from the month wheel
        int days;
    };
    const Case cases[] = {
        {2016, 2, false, 29}, {2017, 2, false, 28}, {2016, 2, true, 29},   {2017, 2, true, 28},
        {2000, 2, false, 29}, {2019, 4, false, 30}, {2019, 12, false, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + (c.monthFirst ? " month first" : ""));
        if (c.monthFirst) {
            centre(*age->MonthManager, c.month);
            centre(*age->YearManager, c.year);
        } else {
            pick(c.year, c.month);
        }
        EXPECT_EQ(age->Year(), c.year);
        EXPECT_EQ(age->Month(), c.month);
        EXPECT_EQ(age->DayManager->count(), c.days);
        EXPECT_EQ(shownDays(), c.days);
        EXPECT_EQ(age->DayManager->centerIndex(), 0);  // restarted
    }
}

TEST_F(AgeTest, StoredBirthdayIsTheFirstOfThePickedMonthAtMidnight) {
    const struct {
        int year, month;
        const char* text;
    } cases[] = {{2016, 2, "2016-02-01T00:00:00.0000000"}, {2019, 12, "2019-12-01T00:00:00.0000000"}};
    for (const auto& c : cases) {
        pick(c.year, c.month);
        centre(*age->DayManager, 17);  // the day wheel turns, the day does not count
        age->SaveBirthday();
        EXPECT_EQ(pf::prefs().getString(pet::keys::PlayerBirthday), c.text);
    }
}

TEST_F(AgeTest, StartButtonWaitsForARealYear) {
    EXPECT_EQ(age->YearManager->centerItem()->gameObject().name, "1");
    EXPECT_FALSE(start->interactable);
    pick(2018, 5);
    EXPECT_TRUE(start->interactable);
    centre(*age->YearManager, 1);
    EXPECT_FALSE(start->interactable);
}

TEST_F(AgeTest, WheelsFollowThePointer) {
    pf::kits::WheelList& years = *age->YearManager;
    auto rect = pf::ui::screenRectOf(years.gameObject());
    ASSERT_TRUE(rect.has_value());
    const pf::Vec2 c = rect->center();
    // The canvas is 1080 wide on a 1080 screen: one item spacing is as many pixels.
    const float item = years.itemSpacing;

    // Not quite two and a half items up, then released: the wheel settles on the nearer item.
    h.swipe(c, {c.x, c.y + 2.4f * item}, 0.3f);
    ASSERT_TRUE(h.runUntil([&] { return years.isSettled(); }, 2));
    EXPECT_EQ(years.centerIndex(), 2);
    EXPECT_EQ(age->Year(), 2025);

    // A tap on the item below the centre brings it there.
    h.tap(c.x, c.y - item);
    ASSERT_TRUE(h.runUntil([&] { return years.isSettled(); }, 2));
    EXPECT_EQ(years.centerIndex(), 3);
    EXPECT_EQ(age->Year(), 2024);

    // Dragging far past the end stops at the last item.
    h.swipe(c, {c.x, c.y + 1000 * item}, 0.2f);
    ASSERT_TRUE(h.runUntil([&] { return years.isSettled(); }, 2));
    EXPECT_EQ(years.centerIndex(), years.count() - 1);
}

// The month wheel's labels run far past its rect; those scrolled out of view lie over the
// Play button below the panel (January to March) and must not take its click.
TEST(AgeGateTest, PlayTakesTheClickWhateverMonthIsPicked) {
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        testing_support::HeadlessOptions o = inYear(2026);
        o.appId = std::string(pet::FrameSettings::ManualStartIdentifiers[0]);  // asks for the birthday
        testing_support::Headless h(o);
        ASSERT_TRUE(h.engine().scenes().loadNow("LoadScreen"));
        h.frames(2);
        auto* age = h.find<pet::UIAge>();
        ASSERT_NE(age, nullptr) << "the age panel shows";
        age->YearManager->jumpTo(age->YearManager->indexOf("2017"));
        h.frames(1);
        age->MonthManager->jumpTo(age->MonthManager->indexOf(std::to_string(month)));
        h.frames(1);
        ASSERT_EQ(age->Month(), month);

        h.clickUi("PlayBtnClick");
        EXPECT_EQ(pf::prefs().getString(pet::keys::PlayerBirthday),
                  fmt::format("2017-{:02}-01T00:00:00.0000000", month));
        EXPECT_FALSE(age->gameObject().activeSelf()) << "Play closed the age gate";
    }
}

TEST_F(AgeTest, PrivacyLinkOpensThePolicyPage) {
    age->PrivateUrl();
    EXPECT_TRUE(h.log().contains(pet::FrameSettings::PrivacyPolicyUrl));
}

}  // namespace
