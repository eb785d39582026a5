#pragma once
// The games hub "Games": a button per mini-game, the promotion tiles, the way home.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace pet {

class UIGames : public pf::Component {
public:
    // Store package ids of the promoted apps (15).
    std::vector<std::string> GamesList;
    pf::Ref<pf::GameObject> LoadingPanel;
    // Download-state markers of the promotion tiles; empty until the cross-promotion catalogue
    // fills them, so the tiles show nothing.
    std::vector<pf::Ref<pf::GameObject>> SetState;
    pf::Ref<pf::GameObject> TopLinkGames;
    int32_t CurrentIndex = 0;

    UIGames();

    void SelectGames(std::string number);
    void OpenGameLink(std::string indexSet);
    void ExitGames();
    // Walks the markers from CurrentIndex to the first active one, at most once round.
    void SetDownloadState();

    std::string dumpState() const override;

private:
    void start() override;
    void update() override;
    void onDestroy() override;
    void goHome();
};

}  // namespace pet
