// The home scene's toys end to end: each started from its MoveComplete code and played to its
// end, with the action buttons, the thought bubble, the progress bar and the voice machine
// restored; the walks to a tapped spot and to a tree; and the faults around them.
#include <gtest/gtest.h>

#include "pethome/CanDragPlayer.h"
#include "pethome/ItemTrampoline.h"
#include "pethome/MoveItemBall.h"
#include "pethome/MoveItemDog.h"
#include "pethome/MoveItemFrisBee.h"
#include "pethome/PlayerMove.h"
#include "tests/pethome/home_fixture.h"

using namespace pethome_test;

TEST(ToysDebug, Ray) {
    Home home;
    home.settle();
    home.pet.AnimalAniSet("11");
    home.h.seconds(4.5f);
    auto* ball = home.h.world().find("PlayBall");
    ASSERT_NE(ball, nullptr);
    pf::Vec2 p = home.h.screenPointOf("PlayBall");
    std::cout << "ball screen " << p.x << "," << p.y << " hit Player: " << home.hitAt(p, "Player") << "\n";
    auto* toy = home.h.find<pet::MoveItemBall>();
    std::cout << toy->dumpState() << "\n";
    home.h.tap(p.x, p.y);
    std::cout << toy->dumpState() << "\n";
}
