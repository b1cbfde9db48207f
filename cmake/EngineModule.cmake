# engine_module(NAME <folder> [FOLDERS <extra folders>] [DEPENDS <modules>])
#
# Every engine folder is one static library, ef_<folder>, made of the .cc files
# it holds. A module links only modules below it, so the dependency arrows
# between folders point one way.
function(engine_module name)
  cmake_parse_arguments(M "" "" "FOLDERS;DEPENDS;LIBS;EXTRA_SOURCES" ${ARGN})
  set(srcs)
  foreach(folder ${name} ${M_FOLDERS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/${folder}/*.cc)
    list(APPEND srcs ${found})
  endforeach()
  list(APPEND srcs ${M_EXTRA_SOURCES})
  if(srcs)
    add_library(ef_${name} STATIC ${srcs})
  else()
    add_library(ef_${name} INTERFACE)
  endif()
  set_property(GLOBAL PROPERTY EF_DEPS_${name} ${M_DEPENDS})
  # Recorded for the installed package, which rebuilds the same graph.
  set_property(GLOBAL APPEND PROPERTY EF_MODULES ${name})
  set_property(GLOBAL PROPERTY EF_LIBS_${name} ${M_LIBS})
  get_target_property(kind ef_${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(ef_${name} INTERFACE ${CMAKE_SOURCE_DIR}/engine)
    foreach(dep ${M_DEPENDS})
      target_link_libraries(ef_${name} INTERFACE ef_${dep})
    endforeach()
    target_link_libraries(ef_${name} INTERFACE ${M_LIBS})
  else()
    target_include_directories(ef_${name} PUBLIC ${CMAKE_SOURCE_DIR}/engine ${CMAKE_CURRENT_BINARY_DIR})
    foreach(dep ${M_DEPENDS})
      target_link_libraries(ef_${name} PUBLIC ef_${dep})
    endforeach()
    target_link_libraries(ef_${name} PUBLIC ${M_LIBS})
  endif()
endfunction()

# engine_test(<folder> DEPENDS <modules>): tests/<folder>/*.cc become the
# GoogleTest suite test_<folder>, labelled with its subsystem.
function(engine_test name)
  cmake_parse_arguments(T "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*.cc)
  # A Windows build leaves out the tests that drive POSIX services themselves.
  if(WIN32)
    foreach(skip ${EF_POSIX_ONLY_TESTS})
      list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/tests/${skip})
    endforeach()
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  ef_link_engine(test_${name} ${T_DEPENDS})
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ef_testmain)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(WIN32)
    target_compile_options(test_${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/platformWin32/posixCompat.h)
  endif()
  target_compile_definitions(test_${name} PRIVATE
    EF_SOURCE_DIR="${CMAKE_SOURCE_DIR}" EF_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # A cross-built program runs only through the emulator: its tests are
  # listed when ctest starts rather than right after each link.
  set(discovery)
  if(CMAKE_CROSSCOMPILING)
    set(discovery DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(test_${name}
    PROPERTIES LABELS ${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60 ${discovery})
endfunction()

# ef_link_engine(<target> <module>...): links the modules and everything below
# them whole. Console registration records, class records and command records
# are static objects that nothing names, so a plain static link would drop
# them; each archive appears once inside the whole-archive bracket, and the
# plain links that follow bring the usage requirements and system libraries.
function(ef_link_engine target)
  get_target_property(tkind ${target} TYPE)
  set(scope PRIVATE)
  if(tkind STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  set(pending ${ARGN})
  set(closure)
  while(pending)
    list(POP_FRONT pending m)
    if(m IN_LIST closure)
      continue()
    endif()
    list(APPEND closure ${m})
    get_property(deps GLOBAL PROPERTY EF_DEPS_${m})
    list(APPEND pending ${deps})
  endwhile()
  set(files)
  set(targets)
  foreach(m ${closure})
    get_target_property(kind ef_${m} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      list(APPEND files $<TARGET_FILE:ef_${m}>)
    endif()
    list(APPEND targets ef_${m})
  endforeach()
  target_link_libraries(${target} ${scope} -Wl,--whole-archive ${files} -Wl,--no-whole-archive ${targets})
endfunction()
