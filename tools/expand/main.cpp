// kestvec-expand: prints what one of our macros returns to the compiler.
//
//   kestvec-expand [--no-format] [FILE]
//
// Reads FILE (or standard input), finds every item that uses one of the
// library's macros and prints each expansion in order, under a comment line
// naming the macro, the item and its line, formatted by `rustfmt` when it is
// on PATH. A compile error (an internal error of the core included) is
// printed as `file:line:col: error: message` followed by the offending
// source lines with carets under the span, and the exit status is 1.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "expand.hpp"
#include "source/syntax/tokens/printer.hpp"

namespace {

bool read_all(std::istream& in, std::string& out) {
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return !in.bad();
}

// Formats `text` with rustfmt; nullopt when rustfmt is missing or fails.
std::optional<std::string> rustfmt(const std::string& text) {
  char path[] = "/tmp/kestvec-expand-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0)
    return std::nullopt;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  std::optional<std::string> formatted;
  if (written) {
    // The command names only our own temporary file.
    const std::string command = std::string("rustfmt --edition 2021 < ") + path + " 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      std::string out;
      char chunk[4096];
      std::size_t n;
      while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
      if (pclose(pipe) == 0)
        formatted = std::move(out);
    }
  }
  unlink(path);
  return formatted;
}

// `file:line:col: error: message`, then the source lines under the span.
void print_diagnostic(const std::string& file, std::string_view source,
                      const kestvec::expand::Diagnostic& d) {
  std::cerr << file;
  if (d.line != 0)
    std::cerr << ':' << d.line << ':' << d.column;
  std::cerr << ": error: " << d.message << '\n';
  std::cerr << kestvec::expand::source_snippet(source, d);
}

int usage() {
  std::cerr << "usage: kestvec-expand [--no-format] [FILE]\n"
               "Prints what each kestvec-derive macro in FILE (or standard input) returns\n"
               "to the compiler, in order, each under a comment naming its item.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool format = true;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-format") {
      format = false;
    } else if (arg == "-h" || arg == "--help") {
      usage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      return usage();
    } else if (file.empty()) {
      file = arg;
    } else {
      return usage();
    }
  }

  std::string source;
  std::string name = file.empty() || file == "-" ? "<stdin>" : file;
  if (name == "<stdin>") {
    read_all(std::cin, source);
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in || !read_all(in, source)) {
      std::cerr << "kestvec-expand: cannot read " << file << '\n';
      return 2;
    }
  }

  const kestvec::expand::AllResult result = kestvec::expand::expand_all(source);
  if (result.failure) {
    print_diagnostic(name, source, *result.failure);
    return 1;
  }
  int status = 0;
  bool first = true;
  for (const kestvec::expand::Expansion& expansion : result.expansions) {
    if (!expansion.errors.empty()) {
      for (const auto& error : expansion.errors)
        print_diagnostic(name, source, error);
      status = 1;
      continue;
    }
    std::cout << (first ? "" : "\n") << "// " << expansion.macro << " on " << expansion.item;
    if (expansion.line != 0)
      std::cout << ", line " << expansion.line;
    std::cout << '\n';
    first = false;
    std::string text = kestvec::to_string(expansion.output);
    if (format) {
      if (auto formatted = rustfmt(text)) {
        std::cout << *formatted;
        continue;
      }
    }
    std::cout << text << '\n';
  }
  return status;
}
