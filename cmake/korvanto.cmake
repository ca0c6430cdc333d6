# Shared target settings: warnings, include root.
function(korvanto_target_defaults target)
  # Designated initializers leave fields out on purpose (copyWith changes); GCC 12
  # reports false -Wrestrict hits in inlined std::string code of optimised builds.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers -Wno-restrict)
  if(KORVANTO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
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

# korvanto_test(<name> [DEPS <targets...>])
# One GoogleTest executable from every .cpp below the calling folder.
function(korvanto_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} korvanto_testsupport GTest::gtest Qt6::Test)
  korvanto_target_defaults(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;KORVANTO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 900)
endfunction()

# korvanto_package(<family> [DEPS <targets...>]) in src/packages/<family>_repository:
# the library korvanto_<family>, also linked by korvanto_packages.
function(korvanto_package family)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  korvanto_library(korvanto_${family} DEPS korvanto_core ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY KORVANTO_PACKAGES korvanto_${family})
endfunction()
