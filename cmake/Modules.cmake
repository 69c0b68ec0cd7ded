# One static library per folder of src/: every .cpp of the folder, except a main.cpp.
function(fabrikor_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(srcs ${empty})
  endif()
  add_library(fab_${name} STATIC ${srcs})
  target_include_directories(fab_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(fab_${name} PUBLIC ${M_DEPS})
  # What the program logs stands under its own domain, shown with G_MESSAGES_DEBUG=fabrikor.
  target_compile_definitions(fab_${name} PRIVATE G_LOG_DOMAIN="fabrikor")
endfunction()

# One test program per folder of tests/, run on a private X server.
function(fabrikor_test_folder name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(tests_${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/main/test_main.cpp)
  target_link_libraries(tests_${name} PRIVATE ${M_DEPS} fab_testsupport GTest::gtest GTest::gmock)
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:tests_${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600
    ENVIRONMENT "FABRIKOR_BUILD_DIR=${PROJECT_BINARY_DIR};FABRIKOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
