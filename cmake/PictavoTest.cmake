# pictavo_add_test(NAME SOURCES src... LIBS lib... [SANITIZE])
# Adds a GoogleTest program run by ctest in a fresh, empty PICTAVO_HOME. SANITIZE marks it for the AddressSanitizer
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
  # g_SetObj is built before main, so the fresh data folder comes from the environment.
  set(home ${CMAKE_BINARY_DIR}/testhome/${NAME})
  add_test(NAME ${NAME}
    COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && shift && exec \"$@\"" sh ${home} $<TARGET_FILE:${NAME}>)
  set_tests_properties(${NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PICTAVO_HOME=${home}")
endfunction()
