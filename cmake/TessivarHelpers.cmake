# Small helpers shared by the project's folders.

# One GoogleTest program per file named after SOURCES, each linking the
# given libraries, so that every unit builds and runs alone; a program is
# named after its file. MAIN names the library with the programs' main
# (GoogleTest's own by default); ENVIRONMENT is set for every test.
function(tessivar_add_test_programs)
  cmake_parse_arguments(ARG "" "MAIN" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN GTest::gtest_main)
  endif()
  include(GoogleTest)
  foreach(src IN LISTS ARG_SOURCES)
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
