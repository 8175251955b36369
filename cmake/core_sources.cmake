# The C++ core's sources, for every CMake build of it (the main build, the
# fuzz targets and the benchmarks): every .cpp under src/, found again when
# a file is added. The bridge's build script finds the same files its own way
# and compiles them as a few unity files (see bridge/build.rs for the rules
# that keeps on file-local names).
#
#   include(${KV_ROOT}/cmake/core_sources.cmake)
#   add_library(NAME STATIC ${KV_CORE_SOURCES})
#   target_include_directories(NAME PUBLIC ${KV_CORE_INCLUDE_DIR})
get_filename_component(KV_CORE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(KV_CORE_INCLUDE_DIR ${KV_CORE_ROOT}/src)
file(GLOB_RECURSE KV_CORE_SOURCES CONFIGURE_DEPENDS ${KV_CORE_ROOT}/src/*.cpp)
