#pragma once
// One menu page as the caller describes it: the menu movie and the buttons
// in the order they were added. The builder copies the content when the
// page is added, so the page may change or go afterwards.

#include <string>
#include <vector>

#include "Ferrowind.h"

struct DFButton {
  enum Kind { Title = 0, Play = 1, Previous = 2, Next = 3 };
  Kind kind = Title;
  std::string title;  // UTF-8 path of the title movie (title buttons only)
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct DFPageContent {
  std::string menuVideo;  // UTF-8 path
  std::vector<DFButton> buttons;
  int option = 0;
};

class DFMenuPage final : public IDFMenuPage {
 public:
  // Refusals: 1 a missing or empty path or one that is no UTF-8 text,
  // 2 a rectangle without area, 3 an unknown button kind.
  int SetMenuVideo(const char* mpegPathUtf8) override;
  int AddTitleButton(const char* titlePathUtf8, int left, int top, int right, int bottom) override;
  int AddNavigationButton(int kind, int left, int top, int right, int bottom) override;
  int SetPageOption(int option) override;

  const DFPageContent& content() const { return content_; }

  ~DFMenuPage() override = default;

 private:
  DFPageContent content_;
};

// True when the text is a usable path: not empty, valid UTF-8, no NUL.
bool isUsablePathText(const char* text);
