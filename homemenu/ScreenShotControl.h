#pragma once
// The pet photo: the home menu's camera button renders the scene camera into a picture that
// waits in memory, shown in a panel, until the child saves it, shares it or closes the panel.
// The game is paused from the photo to save or close.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace pet {

class PlayerAniController;

class ScreenShotControl : public pf::Component {
public:
    enum class FileType : int32_t { PNG, JPG };
    enum class CaptureMethod : int32_t { CaptureScreenshot, RenderTexture, Cutout };

    float renderSizeMultiplier = 1;
    int32_t captureSizeMultiplier = 1;
    std::string customName;
    bool includeCamName = true;
    bool includeDate = true;
    bool includeResolution = true;
    FileType fileType = FileType::PNG;
    CaptureMethod captureMethod = CaptureMethod::RenderTexture;
    pf::Ref<pf::Camera> CurrentCamera;  // the main camera when unset
    pf::Ref<pf::GameObject> ScreenShotPanel;
    pf::Ref<pf::ui::RawImage> TextureShot;
    bool IsTakeShot = false;

    void CaptureRenderTexture();
    void SaveScreenShot();
    void ShareTexture();
    void CloseScreenShot();

    // What the panel holds, for the menu and for tests.
    bool hasPhoto() const { return !tempBytes.empty(); }
    const std::string& photoPath() const { return tempPath; }
    const std::vector<uint8_t>& photoBytes() const { return tempBytes; }

private:
    PlayerAniController* pet();
    bool hidesBanner();
    std::string fileName(const pf::Camera* camera, int width, int height) const;
    void restoreBanner();

    std::vector<uint8_t> tempBytes;
    std::string tempPath;
    std::shared_ptr<pf::Texture> tempTexture;
    pf::Ref<PlayerAniController> PlayerSet;
};

}  // namespace pet
