# Checks that the build refuses an include against the allowed directions: each probe is a
# one-line source in a library that includes a header it may not see, built on demand by a
# test that expects the compiler to report the header as missing.
set(PET_HOUSE_PROBES
  # library  forbidden header
  "platform  progress/PlayerPrefsKey.h"
  "platform  scenes/BuildList.h"
  "platform  frame/GameContent.h"
  "progress  ads/MobileAdsManager.h"
  "progress  frame/UIPosition.h"
  "ads       frame/LoadingSceneManager.h"
  "frame     pethome/PlayerAniController.h"
  "frame     homemenu/UIOutDoor.h"
  "pethome   homemenu/UIMixer.h"
  "pethome   scenes/BuildList.h"
  "homemenu  scenes/BuildList.h"
  "platform  companion/GetOpenAIChat.h"
  "frame     companion/CircularDictionary.h"
  "pethome   companion/AIManager.h"
  "companion homemenu/UIMixer.h"
  "companion scenes/BuildList.h"
  "frame     collection/Swapper.h"
  "pethome   collection/LoadDogs.h"
  "homemenu  collection/UISelectBG.h"
  "collection scenes/BuildList.h"
  "scenes    app/runner.h"
  "minigames_hub     homemenu/UIOutDoor.h"
  "minigames_hub     minigames/memory/GameMemeoyController.h"
  "minigames_memory  pethome/PlayerAniController.h"
  "minigames_memory  minigames/puzzle/UIPuzzleGame.h"
  "minigames_puzzle  minigames/memory/GameMemeoyController.h"
  "minigames_puzzle  scenes/BuildList.h"
  "minigames_roadcrossing  minigames/memory/GameMemeoyController.h"
  "minigames_roadcrossing  homemenu/UIOutDoor.h"
  "backend   platform/log/log.h"
  "backend   frame/GameContent.h"
)

set(index 0)
foreach(probe ${PET_HOUSE_PROBES})
  string(REGEX REPLACE " +" ";" fields "${probe}")
  list(GET fields 0 library)
  list(GET fields 1 header)
  math(EXPR index "${index} + 1")
  set(name house_probe_${index}_${library})
  set(source ${CMAKE_BINARY_DIR}/house/${name}.cpp)
  file(WRITE ${source}.in "#include \"${header}\"\n")
  configure_file(${source}.in ${source} COPYONLY)
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${name} PRIVATE ${library})
  add_test(NAME "House.${library}_may_not_include_${header}"
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DTARGET=${name} -DHEADER=${header} -P ${CMAKE_SOURCE_DIR}/cmake/HouseProbe.cmake)
  set_tests_properties("House.${library}_may_not_include_${header}" PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)
endforeach()
# The probe itself: one whose header is gone fails rather than passing unseen.
add_test(NAME House.a_probe_of_a_missing_header_fails
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DTARGET=house_probe_1_platform -DHEADER=progress/NoSuchHeader.h
                 -P ${CMAKE_SOURCE_DIR}/cmake/HouseProbe.cmake)
set_tests_properties(House.a_probe_of_a_missing_header_fails PROPERTIES TIMEOUT 60
  PASS_REGULAR_EXPRESSION "the probed header progress/NoSuchHeader\\.h does not exist")

# Every header compiles on its own: one translation unit per header, in the library that owns it.
option(PET_CHECK_HEADERS "Compile every header on its own" ON)
if(PET_CHECK_HEADERS)
  foreach(folder ${PET_FOLDER_LIBRARIES})
    string(MAKE_C_IDENTIFIER ${folder} target)
    file(GLOB_RECURSE headers RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${folder}/*.h)
    set(units)
    foreach(header ${headers})
      string(MAKE_C_IDENTIFIER ${header} id)
      set(unit ${CMAKE_BINARY_DIR}/house/headers/${id}.cpp)
      file(WRITE ${unit}.in "#include \"${header}\"\n")
      configure_file(${unit}.in ${unit} COPYONLY)
      list(APPEND units ${unit})
    endforeach()
    if(units)
      add_library(house_headers_${target} OBJECT ${units})
      target_link_libraries(house_headers_${target} PRIVATE ${target})
    endif()
  endforeach()
endif()
