# pictavo_add_test(NAME SOURCES src... LIBS lib... [SANITIZE])
# Adds a GoogleTest program run by ctest. SANITIZE marks it for the AddressSanitizer
# configuration that ./test builds in build-asan (target sanitize_tests, label "sanitize").
include(GoogleTest)
add_custom_target(sanitize_tests)

function(pictavo_add_test NAME)
  cmake_parse_arguments(T "SANITIZE" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${NAME} ${T_SOURCES})
  target_link_libraries(${NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(labels "")
  if(T_SANITIZE)
    set(labels sanitize)
    add_dependencies(sanitize_tests ${NAME})
  endif()
  add_test(NAME ${NAME} COMMAND ${NAME})
  set_tests_properties(${NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
