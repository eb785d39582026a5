/*
 * Makes the pet folder's component classes known to the engine under text names, then has the
 * files with named-operation tables build them. All of it happens in one function, in two passes:
 * first the classes, then the operations. The function keeps no state of its own and passes
 * nothing from one call to the next.
 */
#include "pethome/Registration.h"

#include "pethome/ActionProps.h"
#include "pethome/CanDragPlayer.h"
#include "pethome/DragPlayerAni.h"
#include "pethome/HideTittleBubble.h"
#include "pethome/ItemTrampoline.h"
#include "pethome/MoveItemBall.h"
#include "pethome/MoveItemDog.h"
#include "pethome/MoveItemFrisBee.h"
#include "pethome/MovePrologue.h"
#include "pethome/PlayerAniController.h"
#include "pethome/PlayerMove.h"
#include "pethome/PlayerStateManager.h"
#include "pethome/RepeatStateMachine.h"
#include "pethome/SpinAnimation.h"
#include "pethome/registration_internal.h"
#include "platform/core/classes.h"

namespace pet {

void registerPethome() {
    // The type and its text name are separate arguments, and the compiler doesn't check that they
    // agree. Renaming a class in C++ leaves its registered name as it was until the string is
    // changed too.
    pf::registerClass<ActionProp>("ActionProp");
    pf::registerClass<MoveItems2>("MoveItems2");
    pf::registerClass<MoveItems3>("MoveItems3");
    pf::registerClass<MoveItemInPlayer>("MoveItemInPlayer");
    pf::registerClass<CamereMove>("CamereMove");
    pf::registerClass<IdleItems>("IdleItems");
    pf::registerClass<PlayTimeLine>("PlayTimeLine");
    pf::registerClass<MoveItemPath>("MoveItemPath");
    pf::registerClass<CanDragPlayer>("CanDragPlayer");
    pf::registerClass<DragPlayerAni>("DragPlayerAni");
    pf::registerClass<HideTittleBubble>("HideTittleBubble");
    pf::registerClass<ItemTrampoline>("ItemTrampoline");
    pf::registerClass<TrampolineDrag>("TrampolineDrag");
    pf::registerClass<TrampolineSpringZone>("TrampolineSpringZone");
    pf::registerClass<MoveItemBall>("MoveItemBall");
    pf::registerClass<MoveItemDog>("MoveItemDog");
    pf::registerClass<FrisBeeMove>("FrisBeeMove");
    pf::registerClass<MoveItemFrisBee>("MoveItemFrisBee");
    pf::registerClass<MovePrologue>("MovePrologue");
    pf::registerClass<PlayerAniController>("PlayerAniController");
    pf::registerClass<PlayerSoundControl>("PlayerSoundControl");
    pf::registerClass<PandaPlayer>("PandaPlayer");
    pf::registerClass<PlayerMove>("PlayerMove");
    pf::registerClass<PlayerStateManager>("PlayerStateManager");
    pf::registerClass<RepeatStateMachine>("RepeatStateMachine");
    pf::registerClass<SpinAnimation>("SpinAnimation");
    // Plain calls rather than static initialisers: in a static library the linker drops an object
    // file nothing refers to, along with its initialisers. A new operations function needs its
    // declaration in registration_internal.h and a call here.
    registerCanDragPlayerOperations();
    registerHideTittleBubbleOperations();
    registerItemTrampolineOperations();
    registerMoveItemBallOperations();
    registerMoveItemDogOperations();
    registerMoveItemFrisBeeOperations();
    registerPlayerAniControllerOperations();
    registerPlayerMoveOperations();
    registerPlayerStateManagerOperations();
}

}  // namespace pet
