# tolvan_module(NAME <name> [DEPS <targets...>])
#   Builds every *.cpp of the calling folder, except *_main.cpp, into the
#   static library tolvan_<name>, and every tests/*.cpp into <name>_tests,
#   registered with CTest. Includes are written from the source root:
#   #include "platform/uart.h".
function(tolvan_module)
  cmake_parse_arguments(M "" "NAME" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(sources)
    add_library(tolvan_${M_NAME} STATIC ${sources})
    target_include_directories(tolvan_${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(tolvan_${M_NAME} PUBLIC ${M_DEPS})
  else()
    add_library(tolvan_${M_NAME} INTERFACE)
    target_include_directories(tolvan_${M_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(tolvan_${M_NAME} INTERFACE ${M_DEPS})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${M_NAME}_tests ${tests})
    target_link_libraries(${M_NAME}_tests PRIVATE tolvan_${M_NAME} ${M_TEST_DEPS} GTest::gtest_main GTest::gmock)
    target_compile_definitions(${M_NAME}_tests PRIVATE
      TOLVAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      TOLVAN_BINARY_DIR="${PROJECT_BINARY_DIR}"
      TOLVAN_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/../shared/fixtures")
    gtest_discover_tests(${M_NAME}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TOLVAN_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  endif()
endfunction()

# tolvan_program(<output name> <source> DEPS <targets...>)
function(tolvan_program name source)
  cmake_parse_arguments(P "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${P_DEPS})
endfunction()
