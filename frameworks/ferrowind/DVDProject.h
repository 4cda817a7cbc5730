#pragma once
// The disc the builder makes of the caller's pages, and the scripts that
// spumux and dvdauthor make it from.
//
// Layout: every menu page is a menu of the video manager (page p is menu p;
// page 1 is the title menu, the disc's top menu); every title movie is a
// title of one title set, numbered in the order the pages name them (a
// movie named twice is one title). The menu movies loop.
//
// Navigation (general registers: g1 the page to return to, g2 1 while the
// titles of a page play one after the other):
// - a title button plays its title; when the title ends the disc shows the
//   page the title was chosen from again;
// - "play" plays the page's titles one after the other, from its first
//   title button on, then shows the page again;
// - "previous" and "next" show the previous and the next page, wrapping
//   around at the first and the last page;
// - the menu and top-menu keys during a title show the page the title was
//   chosen from (page 1, the title menu, sends the disc on to page g1; the
//   title set's root menu leads there); on a menu page the top-menu key
//   shows page 1;
// - the disc starts in page 1, or, when asked to start with the first
//   title, plays page 1 as its "play" button does.
// The blank menu (one page whose title buttons all share one small
// rectangle) is a menu of a single button that plays every title, one
// after the other; the disc starts by doing just that and shows the blank
// menu at the end. Buttons sharing one place would otherwise be several
// invisible choices on the same spot.

#include <string>
#include <vector>

#include "DFMenuPage.h"
#include "SubpicturePainter.h"

struct DiscOptions {
  bool ntsc = false;        // 720 x 480 at 29.97 frames/s; else PAL 720 x 576
  bool wide = false;        // 16:9; else 4:3
  bool blank = false;       // the single page is a blank menu
  bool startInMenu = true;  // else the disc starts playing page 1's titles
};

class DVDProject {
 public:
  struct Button {
    SubpictureRect rect;  // in the picture, y rounded outward to even lines
    std::string command;  // dvdauthor's language
  };
  struct Page {
    std::string menuVideo;
    std::vector<Button> buttons;
    std::vector<int> chain;  // title numbers that "play" plays, in order
  };

  // Checks and lays out the disc; false with *error set (a readable
  // sentence) when it cannot be made.
  static bool make(const std::vector<DFPageContent>& pages, const DiscOptions& options,
                   DVDProject* project, std::string* error);

  int width() const { return 720; }
  int height() const { return options_.ntsc ? 480 : 576; }
  const DiscOptions& options() const { return options_; }
  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<Page>& pages() const { return pages_; }

  // Subpicture streams of each menu: one; two for 16:9 (widescreen, then
  // letterbox for 4:3 screens, where the picture shrinks to 3/4 height).
  int streams() const { return options_.wide ? 2 : 1; }
  std::vector<SubpictureRect> buttonRects(int page, int stream) const;

  // spumux's script for one stream of a page (page from 0); the pictures
  // are file names in spumux's working folder.
  std::string spumuxScript(int page, int stream, const std::string& highlightPicture,
                           const std::string& selectPicture) const;

  // dvdauthor's script; menuFiles[p] is page p's menu with its buttons.
  std::string dvdauthorScript(const std::vector<std::string>& menuFiles) const;

  // Text for an XML attribute or element.
  static std::string xmlEscaped(const std::string& text);

 private:
  std::string titlePost(int title) const;

  DiscOptions options_;
  std::vector<std::string> titles_;
  std::vector<Page> pages_;
};
