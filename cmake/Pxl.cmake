# Helpers shared by every folder.
include(GoogleTest)

# pxl_library(NAME <target> [STATIC|SHARED] [DEPS ...] [PRIVATE_DEPS ...])
# Sources are every .cpp under src/ of the calling folder; public headers are
# include/ of that folder.
function(pxl_library name kind)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${name} ${kind} ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  if(A_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_DEPS})
  endif()
endfunction()

# pxl_test(NAME <suite> DEPS ... [SOURCES ...] [PROPERTIES ...])
# One GoogleTest program per suite, from tests/*.cpp of the calling folder
# unless SOURCES are given; every test case becomes a CTest test.
function(pxl_test name)
  if(NOT PXL_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "DEPS;SOURCES;LABELS" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # A suite's files are compiled together as one unit: GoogleTest's inline
  # code is made once a suite, not once a file. All of them, not a few at a
  # time: a name that two files of a suite define (in their anonymous
  # namespaces too) fails the build as soon as the second file has it,
  # whatever other files come and go, instead of when a new file moves the
  # boundary of a batch. Each file keeps its names to itself.
  # A fixture in a file's anonymous namespace is then a base of a test class
  # in an included file, which GCC would warn about.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # A preset that optimises the code under test (the sanitizer builds, at
  # -O1, where the suites run several times faster) may still compile the
  # suites themselves at -O0: each is one large unit, and optimising it costs
  # more build time than it saves in the run.
  if(PXL_TEST_O0)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # The ThreadSanitizer run builds the threaded suites (and what they use) only.
  if(A_LABELS MATCHES "threads")
    set_property(GLOBAL APPEND PROPERTY PXL_THREAD_TESTS ${name})
  endif()
  target_compile_definitions(${name} PRIVATE
    PXL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PXL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # A suite's labels (e.g. `threads`) select it for the ThreadSanitizer run.
  if(A_LABELS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${A_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# Most of a source's compile time goes into the standard headers it
# includes. With PXL_PCH (every preset) each library and program of twelve
# sources or more parses them once, as a precompiled header of its own:
# making one costs about what it saves in seven or eight sources, so smaller
# targets go without, and so do the suites (one unit each). A build without
# PXL_PCH shows a source that forgets an include.
set(PXL_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <map> <memory> <mutex> <optional> <string> <string_view> <thread> <unordered_map>
  <utility> <vector>)

function(pxl_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    pxl_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(pxl_precompile_headers)
  if(NOT PXL_PCH)
    return()
  endif()
  pxl_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(unity ${t} UNITY_BUILD)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" OR unity)
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    list(FILTER srcs INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH srcs n)
    if(n GREATER_EQUAL 12)
      target_precompile_headers(${t} PRIVATE ${PXL_PCH_HEADERS})
      # A source compiled with options of its own (a sanitizer turned off)
      # cannot take the target's header and parses the headers itself.
      get_target_property(dir ${t} SOURCE_DIR)
      foreach(src IN LISTS srcs)
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir})
        get_source_file_property(own ${src} TARGET_DIRECTORY ${t} COMPILE_OPTIONS)
        get_source_file_property(flags ${src} TARGET_DIRECTORY ${t} COMPILE_FLAGS)
        get_source_file_property(defs ${src} TARGET_DIRECTORY ${t} COMPILE_DEFINITIONS)
        if(own OR flags OR defs)
          set_source_files_properties(${src} TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
