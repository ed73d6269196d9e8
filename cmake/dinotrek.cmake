# dt_library(<target> [SOURCES <files...>] DEPS <libs...>)
# A static library from every .cpp in the calling folder and its subfolders (code on an outside
# library lives in a subfolder named after it: engine/render/sdl/), or from the SOURCES given (a
# folder whose subfolders are libraries of their own). Headers are included from the repository
# root: "engine/core/log.h".
function(dt_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY DT_LIBRARIES ${name})
endfunction()

# dt_all: one interface target that links every library defined so far, for the executable,
# tests and benchmarks.
function(dt_collect_libraries)
  get_property(libs GLOBAL PROPERTY DT_LIBRARIES)
  add_library(dt_all INTERFACE)
  target_link_libraries(dt_all INTERFACE ${libs})
endfunction()
