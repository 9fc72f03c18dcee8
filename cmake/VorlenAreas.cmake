# Helpers shared by the areas' CMakeLists.txt files.

# Adds an area folder when it holds a CMakeLists.txt (areas arrive one by one).
function(vorlen_add_area dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# vorlen_add_library(<name> SOURCES <files...> [DEPS <targets...>])
# A static library whose include root is the repository root, so headers are
# included as "area/sub/file.hpp".
function(vorlen_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vorlen_add_gtest(<name> SOURCES <files...> [DEPS <targets...>] [ENV <VAR=value...>])
# One GoogleTest executable, registered with ctest.
function(vorlen_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  if(ARG_ENV)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${ARG_ENV}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# Links the Python headers (stable ABI of 3.12) into a target without linking libpython.
function(vorlen_use_python target)
  target_include_directories(${target} PUBLIC ${Python_INCLUDE_DIRS})
  target_compile_definitions(${target} PUBLIC Py_LIMITED_API=0x030c0000)
endfunction()
