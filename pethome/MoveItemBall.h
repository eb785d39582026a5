#pragma once
// The ball game: the child throws the ball down the court, the pet heads it back, the child
// hits it again while it flies back; a miss (or the game's time running out) ends it.
#include <memory>
#include <string>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/render/render.h"

namespace pet {

class MoveItemDog;
class PlayerAniController;

class MoveItemBall : public pf::Component {
public:
    pf::Ref<pf::GameObject> PlayerPos;  // the pet's idle spot
    pf::Ref<pf::GameObject> Player;     // the pet; found by type when unset
    pf::Ref<pf::GameObject> TargetPlayerPos;
    pf::Ref<pf::GameObject> Ball;
    pf::Ref<pf::GameObject> BallPos;     // the child's end of the court
    pf::Ref<pf::GameObject> BallEndPos;  // the pet's end
    pf::Ref<pf::Component> BallRotate;   // the ball's spin, on while it flies
    pf::Color Color1{1, 1, 1, 1}, Color2{1, 1, 1, 1}, Color3{1, 1, 1, 1};
    pf::Ref<pf::GameObject> Circle;
    pf::Ref<pf::MeshRenderer> CircleRender;  // material colour "_TintColor"
    std::shared_ptr<pf::AudioClip> BounceAudio, DogAudio1, DogAudio2;
    pf::Ref<pf::Camera> TargetCamera;  // the main camera when unset
    float time = 3;
    float g = -10;
    float OffetX = 0;
    bool isNormal = true;
    pf::Vec3 pointA{0}, pointB{0};
    pf::Vec3 speed{0}, Gravity{0};
    float dTime = 0;
    float MaxMoveTime = 40;
    float CurrentTime = 0;
    float colorDis = 0;
    bool IsFirst = true;
    bool IsMove = false;
    bool IsBack = false;
    bool IsJump = false;
    bool IsBackIdle = false;
    pf::Vec3 SetPos{0};
    pf::Color SetColor{1, 1, 1, 1};
    // Ours: a game clock that calls DecreaseTime every 0.01 s of play, from the moment the
    // ball may be thrown, and shows what is left on the progress bar; off, the game lasts
    // until a miss. Waiting for a first throw counts as play, so a ball never thrown ends.
    bool useGameTimer = false;

    void StartMove();
    void Stop();
    void DecreaseTime();
    void Forward();
    void Back();
    void MoveToIdlePos();
    void ActionEnd();
    // Ends the game now as a miss ends it; nothing when it is already ending.
    void endAsMiss();
    bool gameOn() const { return gameOn_; }

    std::string dumpState() const override;

private:
    void awake() override;
    void start() override;
    void fixedUpdate() override;

    void launch(pf::Vec3 a, pf::Vec3 b);
    bool rayHitsBall() const;
    PlayerAniController* pet() const;
    pf::Animator* petAnimator() const;
    void play(const std::shared_ptr<pf::AudioClip>& clip) const;
    void cancelTimers();
    float idleYaw() const;
    pf::Routine walkIn();
    pf::Routine runTo(pf::Vec3 to, float seconds);
    pf::Routine endAfter(float seconds);

    pf::Ref<MoveItemDog> moveControl_;
    float timerLeft_ = 0;  // of the current 0.01 s tick of the game clock
    bool gameOn_ = false;  // from StartMove to the game's end
};

}  // namespace pet
