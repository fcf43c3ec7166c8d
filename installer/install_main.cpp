// Entry point (placeholder until the program lands).
#include <cstdio>

int main() {
  std::puts("INSTALL: not built yet");
  return 0;
}
