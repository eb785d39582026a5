// The voice-effect selector in the home scene: which mixer group the pet's repetition plays
// through on a fresh install, after a choice, after a restart and for a stored name that is
// not an effect.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "homemenu/UIMixer.h"
#include "pethome/RepeatStateMachine.h"
#include "progress/PrefsKeys.h"
#include "tests/support/headless.h"

using pet::UIMixer;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::makeTempDir("mixer-test"); }
    void TearDown() override {
        h.reset();
        std::filesystem::remove_all(dir);
    }

    // A start of the app on the same data directory; `stored` is written before the menu starts.
    void start(const char* stored = nullptr) {
        h.reset();
        HeadlessOptions o;
        o.scene = "GameScene";
        o.dataDir = dir;
        h = std::make_unique<Headless>(o);
        if (stored) h->engine().prefs().setString(pet::keys::MixerName, stored);
        h->frames(1);
    }
    int routedGroup() {
        auto* voice = h->find<pet::RepeatStateMachine>();
        EXPECT_NE(voice, nullptr);
        return voice && voice->AudioSouceSet ? voice->AudioSouceSet->outputGroup : -1;
    }
    int mixerGroup(const std::string& name) { return h->engine().audio().mixer().findGroup(name); }
    std::string storedName() { return h->engine().prefs().getString(pet::keys::MixerName, "(missing)"); }
    // The name of the one toggle that is on, or "" when none or several are.
    std::string toggleOn() {
        std::string on;
        int count = 0;
        for (auto* t : h->world().findObjectsOfType<pf::ui::Toggle>())
            if (t->isOn()) {
                on = t->gameObject().name;
                ++count;
            }
        return count == 1 ? on : "";
    }

    std::filesystem::path dir;
    std::unique_ptr<Headless> h;
};

}  // namespace

TEST_F(MixerTest, TheSceneGivesEachEffectItsOwnGroup) {
    start();
    auto* mixer = h->find<UIMixer>();
    ASSERT_NE(mixer, nullptr);
    for (size_t i = 0; i < UIMixer::MixerNames.size(); ++i) {
        std::string name(UIMixer::MixerNames[i]);
        EXPECT_EQ(mixer->Group[i], mixerGroup(name)) << name;
        EXPECT_GT(mixer->Group[i], 0) << name << " must not be the master group";
    }
}

TEST_F(MixerTest, FreshInstallPlaysThroughCommon) {
    start();
    EXPECT_EQ(routedGroup(), mixerGroup("Common"));
    EXPECT_EQ(storedName(), "Common");
}

TEST_F(MixerTest, EachToggleRoutesToItsGroupAndIsRemembered) {
    start();
    h->seconds(1);
    h->clickUi("ShowPanel");
    ASSERT_NE(h->world().find("MixerPanel"), nullptr);
    EXPECT_EQ(toggleOn(), "ChangedToggle Common");
    for (std::string_view effect : UIMixer::MixerNames) {
        std::string name(effect);
        SCOPED_TRACE(name);
        h->clickUi("ChangedToggle " + name);
        EXPECT_EQ(routedGroup(), mixerGroup(name));
        EXPECT_EQ(storedName(), name);
        EXPECT_EQ(toggleOn(), "ChangedToggle " + name);
    }
    h->clickUi("HidePanel");
    EXPECT_EQ(h->world().find("MixerPanel"), nullptr);
}

TEST_F(MixerTest, RobotSurvivesARestartFromTheFirstFrame) {
    start();
    h->seconds(1);
    h->clickUi("ShowPanel");
    h->clickUi("ChangedToggle Robot");
    h->clickUi("HidePanel");

    start();
    EXPECT_EQ(routedGroup(), mixerGroup("Robot"));
    EXPECT_EQ(h->find<UIMixer>()->Group[1], mixerGroup("Robot"));
    h->seconds(1);
    h->clickUi("ShowPanel");
    EXPECT_EQ(toggleOn(), "ChangedToggle Robot");
}

TEST_F(MixerTest, AnUnknownStoredNameIsKeptAndPlaysAsCommon) {
    for (const char* stored : {"robot", "Whisper", ""}) {
        SCOPED_TRACE(std::string("stored \"") + stored + "\"");
        start(stored);
        EXPECT_EQ(routedGroup(), mixerGroup("Common"));
        EXPECT_EQ(storedName(), stored);
        EXPECT_GE(h->log().count("unknown voice effect"), 1);
        h->seconds(1);
        h->clickUi("ShowPanel");
        EXPECT_EQ(toggleOn(), "ChangedToggle Common");
        EXPECT_EQ(storedName(), stored);  // showing the panel is not a choice
    }
}
