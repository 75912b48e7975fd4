# kova_folder(target dirs deps [testlibs...]): the sources of the folders
# (not *_test.cpp, not *_main.cpp, not *_fuzz.cpp) form a static library;
# their *_test.cpp files form a GoogleTest program each, registered with
# CTest and linked by kova_linktests once every folder is known. Folders
# without sources yet make no target.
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
  # What kova_linktests needs: the folder libraries it links and those its
  # tests link besides.
  set_property(GLOBAL PROPERTY KOVA_DEPS_${target} ${deps})
  set_property(GLOBAL PROPERTY KOVA_TESTLIBS_${target} ${ARGN})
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
    set_property(GLOBAL APPEND PROPERTY KOVA_TESTS_${target} ${exe})
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      # (one variable a property: a list here would lose all but the first)
      PROPERTIES ENVIRONMENT "KOVA_DISC=${CMAKE_BINARY_DIR}/disc"
                 ENVIRONMENT_MODIFICATION "KOVA_SOURCE=set:${CMAKE_SOURCE_DIR}"
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# The folder libraries that the given ones link, themselves included, down
# to the bottom. The data builder counts as itself alone: it links no layer
# (what its writers read comes from the layers linked after it).
function(kova_testclosure targets out)
  set(closure "")
  set(todo ${targets})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST closure OR NOT TARGET ${t} OR t MATCHES "::")
      continue()
    endif()
    list(APPEND closure ${t})
    if(NOT t STREQUAL "tools")
      get_property(deps GLOBAL PROPERTY KOVA_DEPS_${t})
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

# The plain build's test programs link with gold where the toolchain has it
# (binutils): it takes the archives in order as the default linker does, so
# each program is made of the same members, in about half the time
# (engine_comm_test 1.1 s to 0.6 s of processor time), and the build links
# hundreds of them. (The lld linker, faster still, resolves a name from any
# archive on the line, whatever its place: its programs took in members the
# default linker leaves out.) The checked builds link as before.
if(NOT KOVA_SANITIZE AND NOT KOVA_TSAN AND NOT KOVA_FUZZ)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold KOVA_TEST_GOLD)
endif()

# kova_linktests(): links every folder's test programs. A test program links
# its folder's library and those below it, its test libraries (a fixture
# such as the view host), the data builder (tools) and the test support of
# testkit/: the shared main and the reset table with the lines of what it
# links. Nothing of a layer above its own is on its link line. The libraries
# go on the line dependents first (the reverse of the order the folders are
# made in) and GoogleTest after all of them, so that GoogleTest's references
# into the standard library are never answered by a game library's copy.
function(kova_linktests)
  get_property(order GLOBAL PROPERTY KOVA_LIBRARIES)
  list(REVERSE order)
  foreach(target IN LISTS order)
    get_property(exes GLOBAL PROPERTY KOVA_TESTS_${target})
    if(NOT exes)
      continue()
    endif()
    get_property(testlibs GLOBAL PROPERTY KOVA_TESTLIBS_${target})
    kova_testclosure("${target};${testlibs};tools" closure)
    set(linked "")
    foreach(l IN LISTS order)
      if(l IN_LIST closure)
        list(APPEND linked ${l})
      endif()
    endforeach()
    if(NOT TARGET kova_testmain)
      # The shared main: the modules' resets and a working directory of the
      # test's own before each test.
      add_library(kova_testmain OBJECT ${CMAKE_SOURCE_DIR}/testkit/testmain.cpp)
      target_link_libraries(kova_testmain PRIVATE GTest::gtest)
    endif()
    add_library(kova_resets_${target} STATIC ${CMAKE_SOURCE_DIR}/testkit/resets.cpp)
    foreach(l IN LISTS linked)
      target_compile_definitions(kova_resets_${target} PRIVATE KOVA_RESETS_${l})
    endforeach()
    foreach(exe IN LISTS exes)
      target_link_libraries(${exe} PRIVATE kova_testmain kova_resets_${target} ${linked} GTest::gmock GTest::gtest)
      if(KOVA_TEST_GOLD)
        target_link_options(${exe} PRIVATE -fuse-ld=gold)
      endif()
    endforeach()
  endforeach()
endfunction()
