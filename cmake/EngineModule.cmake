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
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  foreach(dep ${T_DEPENDS})
    target_link_libraries(test_${name} PRIVATE ef_${dep})
  endforeach()
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ef_testmain)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(test_${name} PRIVATE
    EF_SOURCE_DIR="${CMAKE_SOURCE_DIR}" EF_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_${name}
    PROPERTIES LABELS ${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()
