find_package(Threads REQUIRED)
# platform/midi asks ALSA for port types and quiets ALSA and JACK itself.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
# Downloaded zips of MIDI files are unpacked with libzip.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# Downloads sent gzip- or deflate-encoded are unpacked with zlib, within the size limit.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
# The built-in web page window is optional: without Qt WebEngine, web
# addresses go to the desktop browser.
find_package(Qt6 QUIET OPTIONAL_COMPONENTS WebEngineWidgets)

# A cold build compiles each layer library's files in batches of a few, which
# parse their shared headers once per batch (scripts/test.sh turns this on for
# CI; a tree that is rebuilt file by file is better off without it).
option(KE_UNITY_LIBS "Compile each layer library's files in batches" OFF)
set(KE_UNITY_LIB_BATCH 8)
# Files whose file-local names clash with a neighbour's in a batch, or whose
# class would show a member that only another file uses: they compile alone.
set(KE_UNITY_LIB_SKIPS
    app/devicewindow/DevicePropertiesDlg.cpp
    app/devicewindow/DrumNotesDlg.cpp
    app/devicewindow/MidiDeviceDescriptionDlg.cpp
    app/dialogs/StaffSetupGrid.cpp
    app/shell/PaletteNoteSymbolIcons.cpp
    app/tools/BeamTool.cpp
    app/view/MeasureCommands.cpp
    app/view/StaffCommands.cpp
    app/view/TrackControls.cpp
    platform/core/PrivateProfile.cpp
    scrivel/engrave/Stems.cpp
    scrivel/engrave/TieDirections.cpp
    scrivel/engravedraw/DrawnOrnamentChords.cpp
    scrivel/midifile/SaveMidiFile.cpp
    scrivel/sequencer/PlaybackContext.cpp
    scrivel/song/ConductorMeasureArray.cpp
    scrivel/transcribe/GrandStaffChoice.cpp
    scrivel/transcribe/KeyboardBraces.cpp
    scrivel/transcribe/VoiceSplitter.cpp
    undo/UndoableObList.cpp)
# The engine's files batch by the kind cmake/unity-lean.txt gives them: songtool
# links only the objects it calls into, and a batch that joined a file it needs
# with one it does not would bring that one's code, and Qt, into its lean
# program. A file the table does not name (a new one) compiles alone until
# scripts/unity-table.sh writes the table again.
if(KE_UNITY_LIBS)
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/unity-lean.txt ke_unity_rows REGEX "^(lean|rest) ")
  foreach(row ${ke_unity_rows})
    string(REGEX MATCH "^([a-z]+) (.*)$" _ "${row}")
    set_property(GLOBAL PROPERTY "KE_UNITY_KIND_${CMAKE_MATCH_2}" ${CMAKE_MATCH_1})
  endforeach()
endif()

# ke_unity_batches(target source...): the application's libraries batch in
# source order; the engine's in groups of one kind each.
function(ke_unity_batches target)
  if(target MATCHES "^app_")
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KE_UNITY_LIB_BATCH})
  else()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endif()
  set(count_lean 0)
  set(count_rest 0)
  set(alone)
  foreach(src ${ARGN})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    if(rel IN_LIST KE_UNITY_LIB_SKIPS)
      set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    elseif(NOT target MATCHES "^app_")
      get_property(kind GLOBAL PROPERTY "KE_UNITY_KIND_${rel}")
      if(kind)
        # Group names sort the lean batches first in the archive, where the
        # linker looks first for a symbol that several batches define.
        math(EXPR batch "${count_${kind}} / ${KE_UNITY_LIB_BATCH}")
        math(EXPR count_${kind} "${count_${kind}} + 1")
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${kind}${batch}")
      else()
        list(APPEND alone ${rel})
      endif()
    endif()
  endforeach()
  if(alone)
    list(JOIN alone " " alone)
    message(STATUS "${target}: not in cmake/unity-lean.txt, compiled alone: ${alone}")
  endif()
endfunction()

# The engine's layers come from cmake/layers.txt: one static library per layer
# from every .cpp in its folders (not recursive), linking only the layers the
# table puts below it. A layer whose folders hold no source yet is an
# interface library, so later layers can name it already.
function(ke_layers_from_table)
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/layers.txt lines)
  set(all)
  foreach(line ${lines})
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    # Split at the first colon only: the dependencies hold "Qt6::Core".
    string(REGEX MATCH "^([^:]*):(.*)$" _ "${line}")
    set(left "${CMAKE_MATCH_1}")
    separate_arguments(deps UNIX_COMMAND "${CMAKE_MATCH_2}")
    separate_arguments(left UNIX_COMMAND "${left}")
    list(POP_FRONT left name)
    # A layer over an optional package that is not installed is left out.
    set(missing FALSE)
    foreach(dep ${deps})
      if(dep MATCHES "::" AND NOT TARGET ${dep})
        set(missing TRUE)
      endif()
    endforeach()
    if(missing)
      message(STATUS "Layer ${name} left out: ${deps}")
      continue()
    endif()
    # An optional layer ("?name") joins only where it was built.
    set(optional_defs)
    set(kept)
    foreach(dep ${deps})
      if(dep MATCHES "^\\?(.*)$")
        if(TARGET ${CMAKE_MATCH_1})
          list(APPEND kept ${CMAKE_MATCH_1})
          string(TOUPPER "${CMAKE_MATCH_1}" upper)
          list(APPEND optional_defs KE_HAVE_${upper})
        endif()
      else()
        list(APPEND kept ${dep})
      endif()
    endforeach()
    set(deps ${kept})
    set(srcs)
    foreach(d ${left})
      file(GLOB s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${d}/*.cpp)
      list(APPEND srcs ${s})
    endforeach()
    if(srcs)
      add_library(${name} STATIC ${srcs})
      target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
      target_link_libraries(${name} PUBLIC ${deps})
      target_compile_definitions(${name} PRIVATE ${optional_defs})
      add_dependencies(${name} check_layers)
      if(NOT name MATCHES "^app_")
        target_compile_options(${name} PRIVATE ${KE_FUZZ_COVERAGE})
      endif()
      if(KE_UNITY_LIBS)
        ke_unity_batches(${name} ${srcs})
      endif()
    else()
      add_library(${name} INTERFACE)
      target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
      target_link_libraries(${name} INTERFACE ${deps})
    endif()
    # The application's libraries stay out of the engine's whole.
    if(NOT name MATCHES "^app_")
      list(APPEND all ${name})
    endif()
  endforeach()
  # The drawing layer carries the music font and loads it from memory. The
  # resource is compiled into the library as an ordinary object that the font
  # loader pulls in (Q_INIT_RESOURCE), not attached to every program linking
  # the layer, so a program that draws nothing does not link Qt for it.
  if(TARGET ke_draw)
    get_target_property(draw_type ke_draw TYPE)
    if(NOT draw_type STREQUAL "INTERFACE_LIBRARY")
      set(qrc ${PROJECT_BINARY_DIR}/music_font.qrc)
      file(WRITE ${qrc}.in
        "<RCC><qresource prefix=\"/fonts\"><file alias=\"Sonoret.ttf\">"
        "${PROJECT_SOURCE_DIR}/res/fonts/Sonoret.ttf</file></qresource></RCC>\n")
      configure_file(${qrc}.in ${qrc} COPYONLY)
      qt_add_resources(music_font_src ${qrc})
      target_sources(ke_draw PRIVATE ${music_font_src})
    endif()
  endif()
  # Everything at once, for the command-line tools and the road's end-to-end tests.
  add_library(scrivel INTERFACE)
  target_link_libraries(scrivel INTERFACE ${all})
endfunction()

# An include that points up the layers fails the build.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_target(check_layers
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/checks/check_layers.py ${PROJECT_SOURCE_DIR}
  COMMENT "Checking includes against the layers"
  VERBATIM)

option(KE_UNITY_TESTS "Compile each test program's files in batches" ON)
# Test files whose file-local helpers clash with a neighbour's in a batch:
# they compile on their own.
set(KE_UNITY_TEST_SKIPS
    tests/devices/InstrumentDefinitionTest.cpp
    tests/devices/LoopbackPortsTest.cpp
    tests/draw/NoteGlyphsTest.cpp
    tests/draw/StaffSignsTest.cpp
    tests/draw/SymbolTextTest.cpp
    tests/edits/EngravedObjectsTest.cpp
    tests/edits/MeasureEditsTest.cpp
    tests/edits/RebarliningTest.cpp
    tests/edits/RegionEditingTest.cpp
    tests/edits/SongWideTest.cpp
    tests/engrave/SongFileJoinTest.cpp
    tests/engrave/SpanningObjectTest.cpp
    tests/foundation/OptionRecordsTest.cpp
    tests/musicxml/ImportTest.cpp
    tests/musicxml/ReaderSweepTest.cpp
    tests/musicxml/SongtoolRoadTest.cpp
    tests/musicxml/SpanPairingTest.cpp
    tests/musicxml/TransposingRoadTest.cpp
    tests/musicxml/VerovioClientTest.cpp
    tests/smf/MidiFileTest.cpp
    tests/song/TrackPositionTest.cpp
    tests/symbols/SymbolScene.cpp
    tests/transcribe/VoiceSplitTest.cpp)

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
  # The tests' own code is light: unoptimised it compiles in half the time,
  # while the libraries under test keep the tree's optimisation.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  # Test files share most of their headers: compiled in batches they parse
  # them once per batch, which halves a cold build of the tests.
  if(KE_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    foreach(skip ${KE_UNITY_TEST_SKIPS})
      set_source_files_properties(${PROJECT_SOURCE_DIR}/${skip} TARGET_DIRECTORY ${name}
                                  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  target_link_libraries(${name} PRIVATE ${K_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # One CTest entry per program: starting a sanitizer build once per test case
  # costs more than the tests themselves.
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  # Pages are drawn with the fonts the tests name, not whatever else the
  # machine has installed, so that they match their golden images anywhere.
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/tests/fonts/fonts.conf;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
endfunction()

# The help pages, one per topic: installed with the program's shared files,
# and copied into the build tree so that a program run from there finds them
# (share/cantrix/help beside the program's folder).
file(GLOB ke_help_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/share/help/*)
foreach(page ${ke_help_pages})
  get_filename_component(page_name ${page} NAME)
  configure_file(${page} ${PROJECT_BINARY_DIR}/share/cantrix/help/${page_name} COPYONLY)
endforeach()
install(FILES ${ke_help_pages} DESTINATION share/cantrix/help)
