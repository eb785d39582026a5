#include "pethome/MovePrologue.h"

#include <algorithm>

#include "pethome/PlayerAniController.h"
#include "platform/kits/tween.h"

namespace pet {

using PlayerType = PlayerAniController::PlayerType;

void MovePrologue::awake() {
    if (!playerControl) playerControl = world().findObjectOfType<PlayerAniController>();
    // On waking, so that the controller's first entrance (in its start) is heard.
    if (auto* pet = playerControl.get()) pet->MovePrologue.add(this, &MovePrologue::HandleMovePrologue);
}

void MovePrologue::HandleMovePrologue(pf::Object*, int32_t name) {
    if (name != 0) return;
    auto* pet = playerControl.get();
    if (!pet) return;
    const PlayerType kind = pet->CurrentPlayerType;
    moveTime = kind == PlayerType::Rabbits || kind == PlayerType::Eagle ? 1.5f : 3.0f;
    pf::Transform& t = transform();
    stopAllRoutines();
    pf::kits::killTweensOf(t);
    const pf::Vec3 to = pet->PlayerPos ? pet->PlayerPos->transform().localPosition() : t.localPosition();
    auto face = [&] {
        if (pet->PlayerPos) t.lookAt(pet->PlayerPos->transform().position());
    };
    // The walking-in pose is a quarter turn left of the final one (the Part's −90° for a final
    // pose of 0), so a model whose front is its own +Z walks in sideways as well.
    float after = -1;
    switch (kind) {
        case PlayerType::Rabbits:
        case PlayerType::Raccoon:
            t.setLocalPosition(startPos);
            t.setLocalEulerAngles(endRotate);
            break;
        case PlayerType::Eagle:
            t.setLocalPosition({5, 5, -5});
            face();
            after = std::max(moveTime - 0.5f, 0.0f);
            break;
        case PlayerType::Squirrel:
            t.setLocalPosition(startPos);
            face();
            after = std::max(moveTime - 1, 0.0f);
            break;
        case PlayerType::Panda:
            t.setLocalPosition(startPos);
            face();
            after = std::max(moveTime - 0.5f, 0.0f);
            break;
        default:
            t.setLocalPosition(startPos);
            t.setLocalEulerAngles(endRotate + pf::Vec3{0, -90, 0});
            after = std::max(moveTime - 1, 0.0f);
            break;
    }
    pf::kits::localMoveTo(t, to, moveTime);
    if (after >= 0) startRoutine(finalTurn(after, kind == PlayerType::Eagle ? 1.5f : 1.0f));
}

pf::Routine MovePrologue::finalTurn(float after, float turn) {
    co_await pf::waitSeconds(after);
    pf::kits::localRotateTo(transform(), endRotate, turn);
}

}  // namespace pet
