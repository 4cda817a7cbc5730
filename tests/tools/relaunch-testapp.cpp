// The stand-in application of the relaunch tests: each start appends one
// line, "started <number of arguments>", to the file named by
// $RELAUNCH_TEST_MARKER and ends.

#include <cstdio>
#include <cstdlib>

int main(int argc, char**) {
  const char* marker = std::getenv("RELAUNCH_TEST_MARKER");
  if (!marker) return 2;
  std::FILE* f = std::fopen(marker, "a");
  if (!f) return 3;
  std::fprintf(f, "started %d\n", argc - 1);
  return std::fclose(f) == 0 ? 0 : 4;
}
