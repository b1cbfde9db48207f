# Installs the build into a fresh prefix, builds the example game out of tree
# against it with find_package(Emberfall), runs it, and checks what it prints
# and its exit status; then checks the pkg-config file describes the same
# library. A header that includes something not installed, a target missing
# from the package or an archive left out fails here.
#   cmake -DBUILD=<build dir> -DSOURCE=<source dir> -DWORK=<scratch dir> -DCONFIG=<build type> -P installAndBuild.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefix ${WORK}/prefix)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(f bin/huebake bin/efscript bin/bm8topng include/emberfall/console/console.h
          lib/libef_console.a lib/libef_entry.a lib/cmake/Emberfall/EmberfallConfig.cmake
          lib/pkgconfig/emberfall.pc)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "install left out ${f}")
  endif()
endforeach()

run("configuring the example" ${CMAKE_COMMAND} -S ${SOURCE}/examples/game -B ${WORK}/game
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=${CONFIG})
run("building the example" ${CMAKE_COMMAND} --build ${WORK}/game)

execute_process(COMMAND ${WORK}/game/emberfallGame ${SOURCE}/examples/game/main.cs
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 7)
  message(FATAL_ERROR "the example game exited with ${rc}, not 7:\n${out}\n${err}")
endif()
if(NOT out MATCHES "Example game: the player has 65 health left")
  message(FATAL_ERROR "the example game printed:\n${out}\n${err}")
endif()

# pkg-config, where it is installed: the same library from its flags alone.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs emberfall RESULT_VARIABLE rc
                  OUTPUT_VARIABLE flags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know the installed library: ${err}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run("building the example through pkg-config" c++ -std=c++17 ${SOURCE}/examples/game/game.cc ${flags}
      -o ${WORK}/gamePkgConfig)
  execute_process(COMMAND ${WORK}/gamePkgConfig ${SOURCE}/examples/game/main.cs
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 7 OR NOT out MATCHES "65 health left")
    message(FATAL_ERROR "the pkg-config build exited with ${rc}:\n${out}")
  endif()
endif()
