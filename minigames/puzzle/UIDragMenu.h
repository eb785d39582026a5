/*
 * Declares the menu component whose setters keep slider value, button picture, stored preference
 * and audio source in step. The references are filled from outside and may be empty; the methods
 * check them before use.
 */
#pragma once
// The puzzle menu "PuzzleMenu": the picture choice and the music and sound volumes.
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace pet {

class UIDragMenu : public pf::Component {
public:
    pf::Ref<pf::GameObject> SettingPanel;
    pf::Ref<pf::ui::Slider> MusicSlider;
    pf::Ref<pf::ui::Slider> SoundSlider;
    pf::Ref<pf::AudioSource> MusicAudio;
    pf::Ref<pf::AudioSource> SoundAudio;
    std::shared_ptr<pf::AudioClip> ClickClip;
    pf::Ref<pf::ui::Image> MusicButton;
    std::vector<std::string> MusicSprites;  // [0] on, [1] muted
    pf::Ref<pf::ui::Image> SoundButton;
    // Same order as MusicSprites, since both lists are indexed by the same helper.
    std::vector<std::string> SoundSprites;

    void SetMusicValue(float value);
    void OnMusicValueChanged(float value);
    void SetSoundValue(float value);
    void OnSoundValueChanged(float value);
    void ShowSettingPanel(bool isShow);
    void EnterGame(std::string TextureName);
    void ExitGame();

private:
    // Loads the stored volumes into the sliders and applies them.
    void start() override;
    void update() override;
    void click();
};

}  // namespace pet
