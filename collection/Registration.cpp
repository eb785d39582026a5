/*
 * Makes the collection's components known by name and then has the sources with callable
 * operations register those; a new component needs its line in the first group.
 */
#include "collection/Registration.h"

#include "collection/DogStore.h"
#include "collection/LoadDogs.h"
#include "collection/SelectPlayer.h"
#include "collection/Swapper.h"
#include "collection/UISelectBG.h"
#include "collection/registration_internal.h"
#include "platform/core/classes.h"

namespace pet {

void registerCollection() {
    pf::registerClass<DogStore>("DogStore");
    pf::registerClass<DogStoreItem>("DogStoreItem");
    pf::registerClass<LoadDogs>("LoadDogs");
    pf::registerClass<OutDoorLoadDogs>("OutDoorLoadDogs");
    pf::registerClass<ChangeMaterials>("ChangeMaterials");
    pf::registerClass<SelectPlayer>("SelectPlayer");
    pf::registerClass<HomeUI>("HomeUI");
    pf::registerClass<Swapper>("Swapper");
    pf::registerClass<CenterEnter>("CenterEnter");
    pf::registerClass<UISelectBG>("UISelectBG");
    // The loaders of LoadDogs.h have no call here, since their work starts from awake and start
    // rather than from named operations.
    registerDogStoreOperations();
    registerSelectPlayerOperations();
    registerSwapperOperations();
    registerUISelectBGOperations();
}

}  // namespace pet
