// Entry point (placeholder until the program lands).
#include <cstdio>

int main() {
  std::puts("QS: not built yet");
  return 0;
}
