# Warnings for all of our own code. Kept clean: a new warning is a bug.
set(PROJECT_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_WARNINGS}>")

# Collects every .cpp of the calling directory into TARGET (new files are
# picked up at the next build without touching the CMake file).
function(target_glob_sources target)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  target_sources(${target} PRIVATE ${_srcs})
endfunction()

# A library whose folder has no sources yet still links: give it an empty unit.
function(ensure_sources target)
  get_target_property(_s ${target} SOURCES)
  if(NOT _s)
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_empty} "// no sources yet\n")
    target_sources(${target} PRIVATE ${_empty})
  endif()
endfunction()

# A module of the program: a static library of the folder's sources, built
# against the platform's headers (the layer on Linux, the SDK on Windows).
function(program_module name)
  add_library(${name} STATIC)
  target_glob_sources(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN} winlin)
  ensure_sources(${name})
endfunction()
