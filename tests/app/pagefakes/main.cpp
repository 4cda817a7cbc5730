// razodev with stand-in pages, for tests that drive the real program: the
// pages record what reaches them, and the Download page's queue appends
// every request it gets as a line of JSON to the file named by
// RAZODEV_FAKE_DOWNLOADS; the Convert page does the same with the files it
// is given, in the file named by RAZODEV_FAKE_OPENED.
#include "AppDelegate.h"
#include "FakePages.h"

int main(int argc, char** argv) {
  fakePages().downloadJournal = qEnvironmentVariable("RAZODEV_FAKE_DOWNLOADS");
  fakePages().openedJournal = qEnvironmentVariable("RAZODEV_FAKE_OPENED");
  registerFakePages();
  return AppDelegate::applicationMain(argc, argv);
}
