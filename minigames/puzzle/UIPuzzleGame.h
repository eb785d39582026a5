#pragma once
// The puzzle game "PuzzleGame": pause, peek, the failed and solved panels, and on a solved
// picture the store offer of the app that belongs to it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/ui/ui.h"

namespace pet {

// The promoted-app table: row 0 is this app, rows 1–21 the maker's other apps.
struct PromotedApp {
    std::string_view packageId;
    std::string_view title;
};
inline constexpr int32_t kPromotedApps = 22;
const PromotedApp& promotedApp(int32_t number);
// The app a picture advertises: its number, or -1 for a picture outside "1" … "45".
int32_t promotedAppForPicture(std::string_view picture);

// The picture the board cuts: "PuzzleTexture/" + "PuzzleTextureName" (default "Panda"). A
// name that is not a plain word of letters, digits, "_" or "-" (it would reach outside the
// folder) or names no picture falls back to "Panda" with a warning.
std::shared_ptr<pf::Texture> loadPuzzlePicture();
std::string puzzlePictureName();

class UIPuzzleGame : public pf::Component {
public:
    pf::Ref<pf::GameObject> PausePanel, FailedPanel, SuccessPanel, PeekPanel, FireWorks;
    pf::Ref<pf::ui::Text> GameNameText;
    pf::Ref<pf::ui::RawImage> GameIconImage;
    pf::Ref<pf::AudioSource> MusicSource, SoundSource;
    std::shared_ptr<pf::AudioClip> victoryClip;
    std::vector<std::shared_ptr<pf::Texture>> GameIcons;  // one per promoted-app number
    std::string LinkUrl;
    int32_t IconId = 0;
    std::string GameName;

    void GetLinkID();
    void PauseGame();
    void ResumeGame();
    void ResetGame();
    void ShowPeek();
    void HidePeek();
    void GameFailed();
    void GameFinished();
    void DownLoad();
    void ExitGame();

    std::string dumpState() const override;

private:
    void start() override;
    void update() override;
    static void setShown(const pf::Ref<pf::GameObject>& panel, bool on);
};

}  // namespace pet
