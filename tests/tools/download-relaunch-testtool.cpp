// A stand-in for the relaunch tool in the download queue's tests: it writes
// the arguments it was started with, one per line, to the file named by
// RAZODEV_RELAUNCH_RECORD (whole, through a temporary file and a rename),
// then keeps running while "<that file>.hold" exists (at most 30 seconds),
// so that a test can see it run. No Qt: the queue copies this program to
// the temporary folder and starts it from there.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const char* record = std::getenv("RAZODEV_RELAUNCH_RECORD");
  if (!record || !*record) return 2;
  const std::string path(record);
  const std::string temporary = path + ".part";
  std::FILE* f = std::fopen(temporary.c_str(), "w");
  if (!f) return 3;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  if (std::fclose(f) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) return 4;
  const std::string hold = path + ".hold";
  for (int i = 0; i < 300 && ::access(hold.c_str(), F_OK) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
