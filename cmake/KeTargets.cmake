find_package(Threads REQUIRED)

# ke_library(name DIRS dir... LIBS lib...)
# A static library from every .cpp in the given folders (not recursive).
function(ke_library name)
  cmake_parse_arguments(K "" "" "DIRS;LIBS" ${ARGN})
  set(srcs)
  foreach(d ${K_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${K_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${K_LIBS})
  endif()
endfunction()

# The engine: one library per subsystem folder, in road order. Song and MIDI
# events refer to each other (a track owns its event stream), so the engine
# subsystems after the foundation link as one group: the `scrivel` target.
set(KE_SCRIVEL_SUBSYSTEMS foundation song devices midi layout symbols engrave transcribe chords musicxml)

function(ke_scrivel_libraries)
  set(all)
  set(later ${KE_SCRIVEL_SUBSYSTEMS})
  list(REMOVE_ITEM later foundation)
  foreach(sub ${later})
    file(GLOB s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scrivel/${sub}/*.cpp)
    list(APPEND all ${s})
  endforeach()
  # foundation alone, so that its tests build while later subsystems are in progress
  ke_library(scrivel_foundation DIRS scrivel/foundation LIBS undo platform)
  if(all)
    add_library(scrivel STATIC ${all})
    target_include_directories(scrivel PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(scrivel PUBLIC scrivel_foundation)
  else()
    add_library(scrivel INTERFACE)
    target_link_libraries(scrivel INTERFACE scrivel_foundation)
  endif()
endfunction()

# ke_test(name DIRS dir... LIBS lib...): one GoogleTest program per folder.
function(ke_test name)
  cmake_parse_arguments(K "" "" "DIRS;LIBS" ${ARGN})
  set(srcs)
  foreach(d ${K_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${K_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # One CTest entry per program: starting a sanitizer build once per test case
  # costs more than the tests themselves.
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
endfunction()
