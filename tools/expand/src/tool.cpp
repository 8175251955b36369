// kestvec-expand as a cargo package: the tool's sources, with its `main`
// renamed and called from the package's Rust `main` (main.rs). The build
// script (the macro crate's own, build.rs) compiles every `.cpp` under this
// directory, where the core's directories stand as links, into one static
// library.
#include "../expand.cpp"

#define main kestvec_expand_cpp_main
#include "../main.cpp"
#undef main

extern "C" int kestvec_expand_main(int argc, char** argv) {
  return kestvec_expand_cpp_main(argc, argv);
}
