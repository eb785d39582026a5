/*
 * Makes UIGames known to the platform by name, first the class, then its methods.
 */
#include "minigames/hub/Registration.h"

#include "minigames/hub/UIGames.h"
#include "minigames/hub/registration_internal.h"
#include "platform/core/classes.h"

namespace pet {

void registerMinigamesHub() {
    pf::registerClass<UIGames>("UIGames");
    registerUIGamesOperations();
}

}  // namespace pet
