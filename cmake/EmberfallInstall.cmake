# What `cmake --install` puts into a prefix, so other projects can build on
# the engine:
#   lib/libef_<module>.a, lib/libef_entry.a     the engine's modules and the process entry
#   include/emberfall/<folder>/*.h               the headers, in their folder layout
#   bin/                                         the shipped commands
#   lib/cmake/Emberfall/                         find_package(Emberfall): Emberfall::<module>,
#                                                Emberfall::emberfall (everything), Emberfall::entry
#   lib/pkgconfig/emberfall.pc                   the whole library for pkg-config
#
# Every module links whole (its registration records are static objects that
# nothing names), so the package's targets wrap each archive in the
# WHOLE_ARCHIVE link feature, and pkg-config's line brackets them the same way.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(EF_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/emberfall)
set(EF_INSTALL_CMAKEDIR   ${CMAKE_INSTALL_LIBDIR}/cmake/Emberfall)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/engine/ DESTINATION ${EF_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")

# The process entry as an archive of its own: a game brings its GameInterface
# and takes main from here (a plain archive, so a program with a main of its
# own keeps it).
add_library(ef_entry_archive STATIC $<TARGET_OBJECTS:ef_entry>)
set_target_properties(ef_entry_archive PROPERTIES OUTPUT_NAME ef_entry)
install(TARGETS ef_entry_archive ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# One block of the package file per module, in the order they were declared
# (each after the modules it depends on).
get_property(ef_modules GLOBAL PROPERTY EF_MODULES)
set(EF_PACKAGE_TARGETS "")
set(EF_PACKAGE_DEPENDENCIES "")
set(ef_pc_archives "")
set(ef_pc_system "")
set(ef_pc_requires "")
foreach(m ${ef_modules})
  get_target_property(kind ef_${m} TYPE)
  get_property(deps GLOBAL PROPERTY EF_DEPS_${m})
  get_property(libs GLOBAL PROPERTY EF_LIBS_${m})
  set(links "")
  if(kind STREQUAL "STATIC_LIBRARY")
    install(TARGETS ef_${m} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    string(APPEND EF_PACKAGE_TARGETS
      "add_library(Emberfall::ef_${m}_archive STATIC IMPORTED)\n"
      "set_target_properties(Emberfall::ef_${m}_archive PROPERTIES IMPORTED_LOCATION \"\${_ef_libdir}/libef_${m}.a\")\n")
    set(links "\"$<LINK_LIBRARY:WHOLE_ARCHIVE,Emberfall::ef_${m}_archive>\"")
    string(PREPEND ef_pc_archives "-lef_${m} ")
  endif()
  foreach(d ${deps})
    string(APPEND links " Emberfall::${d}")
  endforeach()
  foreach(l ${libs})
    # Imported targets of other packages are found again by the consumer;
    # plain names (dl) pass through.
    if(l MATCHES "^([A-Za-z0-9_]+)::")
      set(pkg ${CMAKE_MATCH_1})
      if(NOT pkg IN_LIST EF_PACKAGE_DEPENDENCIES)
        list(APPEND EF_PACKAGE_DEPENDENCIES ${pkg})
      endif()
    else()
      string(APPEND ef_pc_system " -l${l}")
    endif()
    string(APPEND links " ${l}")
  endforeach()
  string(APPEND EF_PACKAGE_TARGETS
    "add_library(Emberfall::${m} INTERFACE IMPORTED)\n"
    "target_include_directories(Emberfall::${m} INTERFACE \"\${_ef_includedir}\")\n"
    "target_link_libraries(Emberfall::${m} INTERFACE ${links})\n\n")
endforeach()

set(EF_ALL_MODULE_TARGETS "")
foreach(m ${ef_modules})
  string(APPEND EF_ALL_MODULE_TARGETS " Emberfall::${m}")
endforeach()
string(STRIP "${EF_ALL_MODULE_TARGETS}" EF_ALL_MODULE_TARGETS)

# The finds the consumer repeats, one per package the modules link.
set(EF_PACKAGE_FINDS "")
foreach(pkg ${EF_PACKAGE_DEPENDENCIES})
  if(pkg STREQUAL "OpenGL")
    string(APPEND EF_PACKAGE_FINDS "set(OpenGL_GL_PREFERENCE GLVND)\nfind_dependency(OpenGL COMPONENTS OpenGL EGL)\n")
    string(APPEND ef_pc_requires " egl opengl")
  elseif(pkg STREQUAL "PNG")
    string(APPEND EF_PACKAGE_FINDS "find_dependency(PNG 1.6)\n")
    string(APPEND ef_pc_requires " libpng16")
  elseif(pkg STREQUAL "ZLIB")
    string(APPEND EF_PACKAGE_FINDS "find_dependency(ZLIB)\n")
    string(APPEND ef_pc_requires " zlib")
  elseif(pkg STREQUAL "Threads")
    string(APPEND EF_PACKAGE_FINDS "find_dependency(Threads)\n")
    string(APPEND ef_pc_system " -pthread")
  elseif(pkg STREQUAL "SDL2")
    string(APPEND EF_PACKAGE_FINDS "find_dependency(SDL2)\n")
    string(APPEND ef_pc_requires " sdl2")
  else()
    string(APPEND EF_PACKAGE_FINDS "find_dependency(${pkg})\n")
  endif()
endforeach()

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/EmberfallConfig.cmake.in
  ${CMAKE_BINARY_DIR}/EmberfallConfig.cmake INSTALL_DESTINATION ${EF_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR EF_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/EmberfallConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/EmberfallConfig.cmake ${CMAKE_BINARY_DIR}/EmberfallConfigVersion.cmake
        DESTINATION ${EF_INSTALL_CMAKEDIR})

string(STRIP "${ef_pc_requires}" EF_PC_REQUIRES)
# The file finds the prefix from where it lies, so an installed tree can move.
file(RELATIVE_PATH EF_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
# The entry comes last and plain: main is taken from it only when the
# program has none of its own.
set(EF_PC_LIBS "-Wl,--whole-archive ${ef_pc_archives}-Wl,--no-whole-archive -lef_entry${ef_pc_system}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/emberfall.pc.in ${CMAKE_BINARY_DIR}/emberfall.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/emberfall.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
