# Shared target settings: warnings, include root, unity batches, precompiled headers.

# Unity batches: each target's sources are compiled KORVANTO_UNITY_BATCH_SIZE at a time, so
# the JSON, Qt and GoogleTest headers and their templates are compiled once per batch.
# File-local helpers (anonymous namespaces, static functions) need names unique within their
# target. A file that cannot share a batch gets the SKIP_UNITY_BUILD_INCLUSION property.
option(KORVANTO_UNITY_BUILD "Compile each target's sources in batches" ON)
set(KORVANTO_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
# One precompiled header for all libraries and programs, one more for the tests (adds
# GoogleTest); every target reuses them, so they must see the same compile flags. Off by
# default: with unity batches, loading the 150 MB debug header costs about what parsing
# the headers once per batch does, and every compile waits for it to be made first.
option(KORVANTO_PCH "Precompile the heavy standard, Qt and JSON headers" OFF)

# The faster linker, when installed.
find_program(KORVANTO_MOLD mold)
find_program(KORVANTO_LLD ld.lld)
if(KORVANTO_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(KORVANTO_LLD)
  add_link_options(-fuse-ld=lld)
endif()

set(KORVANTO_PCH_HEADERS
    <algorithm> <atomic> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional> <set>
    <stdexcept> <string> <string_view> <thread> <utility> <variant> <vector>
    <nlohmann/json.hpp> <QByteArray> <QString>)

# The target that owns a precompiled header: a library of one empty file, so the header is
# made once before anything that reuses it. Its flags must match the reusing targets'.
function(_korvanto_pch_owner name)
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Owns the precompiled header.\n")
  endif()
  add_library(${name} STATIC ${stub})
  _korvanto_warnings(${name})
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()

function(_korvanto_warnings target)
  # Designated initializers leave fields out on purpose (copyWith changes); GCC 12
  # reports false -Wrestrict hits in inlined std::string code of optimised builds.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers -Wno-restrict)
  if(KORVANTO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # In a batch every source but the first counts as included, so a test's fixture in an
  # anonymous namespace would be reported as a header's type used across files.
  if(KORVANTO_UNITY_BUILD)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

if(KORVANTO_PCH)
  _korvanto_pch_owner(korvanto_pch ${KORVANTO_PCH_HEADERS})
  target_link_libraries(korvanto_pch PRIVATE Qt6::Core Qt6::Gui nlohmann_json::nlohmann_json spdlog::spdlog)
endif()

# The tests' precompiled header; made once GoogleTest is found.
function(korvanto_test_pch)
  if(KORVANTO_PCH)
    _korvanto_pch_owner(korvanto_test_pch ${KORVANTO_PCH_HEADERS} <gtest/gtest.h>)
    target_link_libraries(korvanto_test_pch PRIVATE Qt6::Core Qt6::Gui nlohmann_json::nlohmann_json
                                                    spdlog::spdlog GTest::gtest)
  endif()
endfunction()

# korvanto_target_defaults(<target> [TEST])
function(korvanto_target_defaults target)
  cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
  _korvanto_warnings(${target})
  if(KORVANTO_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                               UNITY_BUILD_BATCH_SIZE ${KORVANTO_UNITY_BATCH_SIZE})
  endif()
  if(KORVANTO_PCH)
    if(ARG_TEST)
      target_precompile_headers(${target} REUSE_FROM korvanto_test_pch)
    else()
      target_precompile_headers(${target} REUSE_FROM korvanto_pch)
    endif()
  endif()
endfunction()

# korvanto_library(<name> [DEPS <targets...>])
# One static library from every .cpp below the calling folder.
function(korvanto_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    korvanto_target_defaults(${name})
  else()
    add_library(${name} INTERFACE ${hdrs})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# korvanto_test(<name> [SHARDS <n>] [DEPS <targets...>])
# One GoogleTest executable from every .cpp below the calling folder. With SHARDS, ctest
# runs it as n entries side by side (<name>_1of<n> ...), each a process of its own with
# every n-th test (GoogleTest's sharding) and its own temporary folders.
function(korvanto_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} korvanto_testsupport GTest::gtest Qt6::Test)
  korvanto_target_defaults(${name} TEST)
  set(environment "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;KORVANTO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  # Every entry needs under a third of this on a loaded machine (docs/performance.md).
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 900)
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(entry ${name}_${number}of${ARG_SHARDS})
    add_test(NAME ${entry} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${entry} PROPERTIES
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}"
      TIMEOUT 900 LABELS ${name})
  endforeach()
endfunction()

# korvanto_package(<family> [DEPS <targets...>]) in src/packages/<family>_repository:
# the library korvanto_<family>, also linked by korvanto_packages.
function(korvanto_package family)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  korvanto_library(korvanto_${family} DEPS korvanto_core ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY KORVANTO_PACKAGES korvanto_${family})
endfunction()
