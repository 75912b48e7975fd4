# kova_folder(target dirs deps): the sources of the folders (not *_test.cpp,
# not *_main.cpp, not *_fuzz.cpp) form a static library; their *_test.cpp
# files form a GoogleTest program each, registered with CTest. Tests may also
# use the data builder (tools). Folders without sources yet make no target.
function(kova_folder target dirs deps)
  set(all "")
  foreach(dir IN LISTS dirs)
    file(GLOB_RECURSE some CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND all ${some})
  endforeach()
  set(srcs "")
  set(tests "")
  set(fuzzers "")
  foreach(f IN LISTS all)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    elseif(f MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzzers ${f})
    elseif(f MATCHES "_main\\.cpp$")
    else()
      list(APPEND srcs ${f})
    endif()
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  set(linked "")
  foreach(d IN LISTS deps)
    if(TARGET ${d} OR d MATCHES "::")
      list(APPEND linked ${d})
    else()
      # A later folder: linked once it has sources.
      list(APPEND linked $<TARGET_NAME_IF_EXISTS:${d}>)
    endif()
  endforeach()
  target_link_libraries(${target} PUBLIC ${linked})
  set_property(GLOBAL APPEND PROPERTY KOVA_LIBRARIES ${target})
  # Fuzz builds make the libFuzzer targets and nothing else.
  if(KOVA_FUZZ)
    foreach(t IN LISTS fuzzers)
      get_filename_component(n ${t} NAME_WE)
      add_executable(${target}_${n} ${t})
      target_link_libraries(${target}_${n} PRIVATE ${target})
      target_link_options(${target}_${n} PRIVATE -fsanitize=fuzzer)
      set_property(GLOBAL APPEND PROPERTY KOVA_FUZZERS ${target}_${n})
    endforeach()
    return()
  endif()
  # One test program a module, named after the module's test file.
  foreach(t IN LISTS tests)
    get_filename_component(n ${t} NAME_WE)
    set(exe ${target}_${n})
    add_executable(${exe} ${t})
    # The test's own code carries line tables only: its failures name file
    # and line, and full debug information took a third of its compile.
    target_compile_options(${exe} PRIVATE -g1)
    if(NOT TARGET kova_testmain)
      # The shared main: the modules' resets and a working directory of the
      # test's own before each test.
      add_library(kova_testmain STATIC ${CMAKE_SOURCE_DIR}/cmake/testmain.cpp)
      target_link_libraries(kova_testmain PUBLIC tools GTest::gtest)
    endif()
    if(target STREQUAL "tools")
      target_link_libraries(${exe} PRIVATE tools kova_testmain GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${exe} PRIVATE ${target} tools kova_testmain GTest::gtest GTest::gmock)
    endif()
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      # (one variable a property: a list here would lose all but the first)
      PROPERTIES ENVIRONMENT "KOVA_DISC=${CMAKE_BINARY_DIR}/disc"
                 ENVIRONMENT_MODIFICATION "KOVA_SOURCE=set:${CMAKE_SOURCE_DIR}"
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
