# kova_folder(target dir deps): the folder's sources (not *_test.cpp, not
# *_main.cpp, not *_fuzz.cpp) form a static library; its *_test.cpp files form
# a GoogleTest program each, registered with CTest. Folders without sources yet
# make no target.
function(kova_folder target dir deps)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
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
  # The system and graphics halves of the library call each other: let the
  # linker pass over the cycle often enough.
  set_property(TARGET ${target} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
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
    target_link_libraries(${exe} PRIVATE ${target} GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ENVIRONMENT "KOVA_DISC=${CMAKE_BINARY_DIR}/disc;KOVA_SOURCE=${CMAKE_SOURCE_DIR}"
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
