# The C++ core's sources, for every CMake build of it (the main build, the
# fuzz targets and the benchmarks): every .cpp under src/, found again when
# a file is added, built without exceptions or RTTI as the bridge's build
# script builds them (bridge/build.rs). Beside it, what the tools and the
# tests read Rust source with (the lexer, a parser of items, the wire
# encoding of token trees and their printing), under tools/source/: never
# part of the macros, which get their tokens from rustc.
#
#   include(${KV_ROOT}/cmake/core_sources.cmake)
#   add_library(NAME STATIC ${KV_CORE_SOURCES})
#   target_include_directories(NAME PUBLIC ${KV_CORE_INCLUDE_DIR})
#   target_compile_options(NAME PRIVATE ${KV_CORE_FLAGS})
#   add_library(TOOLS STATIC ${KV_SOURCE_SOURCES})
#   target_include_directories(TOOLS PUBLIC ${KV_SOURCE_INCLUDE_DIR})
get_filename_component(KV_CORE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(KV_CORE_INCLUDE_DIR ${KV_CORE_ROOT}/src)
file(GLOB_RECURSE KV_CORE_SOURCES CONFIGURE_DEPENDS ${KV_CORE_ROOT}/src/*.cpp)
set(KV_CORE_FLAGS -fno-exceptions -fno-rtti)
set(KV_SOURCE_INCLUDE_DIR ${KV_CORE_ROOT}/tools)
file(GLOB_RECURSE KV_SOURCE_SOURCES CONFIGURE_DEPENDS ${KV_CORE_ROOT}/tools/source/*.cpp)
