# Small helpers shared by the project's folders.

# Adds every sub-folder of the current folder, so that an area (tests,
# benchmarks, fuzz targets, tools) only needs a folder of its own. A folder
# without a CMakeLists.txt stops the configuration rather than dropping out
# of the build unnoticed; folders of data are named after SKIP.
function(tessivar_add_area_folders)
  cmake_parse_arguments(ARG "" "" "SKIP" ${ARGN})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(dir ${entries})
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir} OR dir IN_LIST ARG_SKIP)
      continue()
    endif()
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt: give it one, "
                          "or name it after SKIP in tessivar_add_area_folders() if it holds only data.")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# One GoogleTest program per *_test.cpp file of the current folder, each
# linking the given libraries, so that every unit builds and runs alone.
# MAIN names the library with the programs' main (GoogleTest's own by
# default); ENVIRONMENT is set for every test.
function(tessivar_add_test_programs)
  cmake_parse_arguments(ARG "" "MAIN" "LIBRARIES;ENVIRONMENT" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN GTest::gtest_main)
  endif()
  include(GoogleTest)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} ${ARG_MAIN})
    if(ARG_ENVIRONMENT)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    else()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
    endif()
  endforeach()
endfunction()
