#pragma once
// What a shell command prints on standard output, for the tests that run
// tools beside the program (compressors, the Python checks).
#include <cstdio>
#include <string>

inline std::string output_of(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}
