// razodev with stand-in pages, for tests that drive the real program: the
// pages record what reaches them, and the Download page's queue appends
// every request it gets as a line of JSON to the file named by
// RAZODEV_FAKE_DOWNLOADS.
#include "AppDelegate.h"
#include "FakePages.h"

int main(int argc, char** argv) {
  fakePages().downloadJournal = qEnvironmentVariable("RAZODEV_FAKE_DOWNLOADS");
  registerFakePages();
  return AppDelegate::applicationMain(argc, argv);
}
