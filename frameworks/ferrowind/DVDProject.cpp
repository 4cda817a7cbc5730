/*
 * Turns the menu pages into numbered titles and button commands, then writes these out as XML for
 * spumux and dvdauthor. make does the checking and numbering and must succeed first:
 * dvdauthorScript relies on there being at least one page. The button commands, the titles' post
 * commands and the pages' pre commands work together through the registers g1 and g2, so a change
 * to one kind must be matched in the others.
 */
#include "DVDProject.h"

#include <algorithm>
#include <map>

namespace {

// Limits of DVD-Video: titles of one title set, menus of the video manager,
// buttons of a menu (shared out between the button groups of 16:9 menus).
constexpr int kMaxTitles = 99;
constexpr int kMaxPages = 99;
constexpr int kMaxButtons = 36;

std::string number(int n) { return std::to_string(n); }

int evenDown(int v) { return v - (v & 1); }
int evenUp(int v) { return v + (v & 1); }

// The rectangle inside the picture with even top and bottom lines, so that
// it covers both fields of every line it touches; empty when nothing is left.
SubpictureRect fitted(const DFButton& b, int width, int height) {
  // Top 101 and bottom 201 become 100 and 202. Places outside are clamped to the edge, so a button
  // wholly to the right gets left = right = 720 and counts as empty.
  SubpictureRect r;
  r.left = std::clamp(b.left, 0, width);
  r.right = std::clamp(b.right, 0, width);
  r.top = evenDown(std::clamp(b.top, 0, height));
  r.bottom = std::min(evenUp(std::clamp(b.bottom, 0, height)), height);
  return r;
}

bool isEmpty(const SubpictureRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// dvdauthor runs a file name ending in '|' as a shell command.
bool readAsCommand(const std::string& path) {
  // Trailing blanks are skipped first, so "a.mpg | " counts too.
  const size_t last = path.find_last_not_of(" \t\r\n");
  return last != std::string::npos && path[last] == '|';
}

bool hasControlCharacter(const std::string& path) {
  // The cast keeps bytes from 0x80 up, which belong to UTF-8 characters, from turning negative
  // where char is signed and counting as control characters.
  return std::any_of(path.begin(), path.end(),
                     [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; });
}

}  // namespace

std::string DVDProject::xmlEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the '&' of an entity just written is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool DVDProject::make(const std::vector<DFPageContent>& pages, const DiscOptions& options,
                      DVDProject* project, std::string* error) {
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  // Everything is built in p and moved to *project only at the end, so a failure leaves *project
  // unchanged. The options go in first because height() and streams() depend on them.
  DVDProject p;
  p.options_ = options;
  if (pages.empty()) return fail("No menu page was added; add at least one page before building.");
  if (options.blank && pages.size() != 1)
    return fail("A blank menu is a single page, but " + number(int(pages.size())) +
                " pages were added.");
  if (int(pages.size()) > kMaxPages)
    return fail("A DVD holds at most " + number(kMaxPages) + " menu pages, but " +
                number(int(pages.size())) + " were added.");

  auto checkPath = [&](const std::string& path, const std::string& what) {
    if (readAsCommand(path))
      return fail("The " + what + " \"" + path +
                  "\" ends in '|', which dvdauthor would run as a command; rename the file.");
    if (hasControlCharacter(path))
      return fail("The " + what + " \"" + path + "\" holds a control character; rename the file.");
    return true;
  };

  std::map<std::string, int> titleNumbers;
  const int pageCount = int(pages.size());
  for (int pi = 0; pi < pageCount; ++pi) {
    const DFPageContent& content = pages[size_t(pi)];
    const std::string pageName = "page " + number(pi + 1);
    if (content.menuVideo.empty()) return fail("Menu " + pageName + " has no menu movie.");
    if (!checkPath(content.menuVideo, "menu movie of " + pageName)) return false;
    Page page;
    page.menuVideo = content.menuVideo;
    // First pass: the titles are numbered and the chain is complete before any command is written,
    // because a play button may stand before the title buttons it plays.
    for (const DFButton& b : content.buttons) {
      if (b.kind != DFButton::Title) continue;
      if (!checkPath(b.title, "title movie")) return false;
      // emplace keeps an earlier number. Movies A, B, A get 1, 2, 1, and the chain becomes 1, 2: a
      // title enters it once, which gives titlePost a single successor to find.
      auto [it, added] = titleNumbers.emplace(b.title, int(p.titles_.size()) + 1);
      if (added) p.titles_.push_back(b.title);
      if (std::find(page.chain.begin(), page.chain.end(), it->second) == page.chain.end())
        page.chain.push_back(it->second);
    }
    if (int(p.titles_.size()) > kMaxTitles)
      return fail("A DVD holds at most " + number(kMaxTitles) +
                  " titles here, but the pages name " + number(int(p.titles_.size())) + ".");

    const int p1 = pi + 1;
    // Page numbers count from 1 while pi counts from 0, so pi itself is the page before. Of three
    // pages, page 1 has previous 3 and next 2, page 3 has previous 2 and next 1.
    const int previous = pi == 0 ? pageCount : pi;
    const int next = pi + 1 == pageCount ? 1 : pi + 2;
    auto playCommand = [&] {
      // A page without titles of its own plays title 1 with g2 = 0, so no chain follows and the
      // disc comes back to this page. Title 1 exists whenever make succeeds.
      if (page.chain.empty()) return "g1 = " + number(p1) + "; g2 = 0; jump title 1;";
      return "g1 = " + number(p1) + "; g2 = 1; jump title " + number(page.chain.front()) + ";";
    };
    int index = 0;
    for (const DFButton& b : content.buttons) {
      ++index;
      Button button;
      button.rect = fitted(b, p.width(), p.height());
      // This comes before the blank menu's skip below, so there too every button must touch the
      // picture.
      if (isEmpty(button.rect))
        return fail("Button " + number(index) + " of " + pageName +
                    " lies outside the menu picture.");
      switch (b.kind) {
        case DFButton::Title:
          // g2 = 0 keeps the title's post command from going on to the next title. g1 is set again
          // because the pre command of later pages resets it to 1.
          button.command = "g1 = " + number(p1) + "; g2 = 0; jump title " +
                           number(titleNumbers.at(b.title)) + ";";
          break;
        case DFButton::Play:
          button.command = playCommand();
          break;
        case DFButton::Previous:
          // g1 must match the target: page 1's pre command would jump on to another page if g1
          // still named one.
          button.command =
              "g1 = " + number(previous) + "; jump vmgm menu " + number(previous) + ";";
          break;
        case DFButton::Next:
          button.command = "g1 = " + number(next) + "; jump vmgm menu " + number(next) + ";";
          break;
      }
      if (options.blank) {
        // One button on the blank menu: it plays all titles.
        if (!page.buttons.empty()) continue;
        button.command = playCommand();
      }
      page.buttons.push_back(button);
    }
    // 36 buttons for 4:3, 36 / 2 = 18 for 16:9.
    const int maxButtons = kMaxButtons / p.streams();
    if (int(page.buttons.size()) > maxButtons)
      return fail("Menu " + pageName + " has " + number(int(page.buttons.size())) +
                  " buttons, but a " + (options.wide ? "16:9" : "4:3") +
                  " DVD menu holds at most " + number(maxButtons) + ".");
    p.pages_.push_back(std::move(page));
  }
  if (p.titles_.empty()) return fail("The pages name no title; add at least one title button.");
  *project = std::move(p);
  return true;
}

std::vector<SubpictureRect> DVDProject::buttonRects(int page, int stream) const {
  std::vector<SubpictureRect> rects;
  for (const Button& b : pages_.at(size_t(page)).buttons) {
    SubpictureRect r = b.rect;
    if (stream == 1) {
      // Letterbox: the 16:9 picture shrunk to 3/4 of its height, centred.
      const int bar = height() / 8;
      // For PAL, bar is 72: a button from 100 to 200 gets top 72 + 75 = 147, evened to 146, and
      // bottom 72 + 150 = 222. The + 3 rounds the bottom up, so the shrunken rectangle still
      // covers the whole button.
      r.top = evenDown(bar + r.top * 3 / 4);
      r.bottom = std::min(evenUp(bar + (r.bottom * 3 + 3) / 4), height());
    }
    rects.push_back(r);
  }
  return rects;
}

std::string DVDProject::spumuxScript(int page, int stream, const std::string& highlightPicture,
                                     const std::string& selectPicture) const {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<subpictures>\n <stream>\n";
  xml += "  <spu start=\"00:00:00.00\" force=\"yes\" highlight=\"" + xmlEscaped(highlightPicture) +
         "\" select=\"" + xmlEscaped(selectPicture) + "\">\n";
  // No up/down/left/right: spumux finds the neighbours from the places.
  int n = 0;
  // The names b1, b2 and so on follow the button order, as in dvdauthorScript, so that each
  // command meets its own place.
  for (const SubpictureRect& r : buttonRects(page, stream)) {
    xml += "   <button name=\"b" + number(++n) + "\" x0=\"" + number(r.left) + "\" y0=\"" +
           number(r.top) + "\" x1=\"" + number(r.right) + "\" y1=\"" + number(r.bottom) + "\"/>\n";
  }
  xml += "  </spu>\n </stream>\n</subpictures>\n";
  return xml;
}

// Writes one condition for each page whose chain has another title after this one, then the way
// back to the menus. With chain 1, 2 on page 1, title 1 begins with "if (g2 == 1 and g1 == 1) jump
// title 2;". The text goes into the XML unescaped, so it must not contain '<' or '&'.
std::string DVDProject::titlePost(int title) const {
  std::string post;
  for (size_t pi = 0; pi < pages_.size(); ++pi) {
    const std::vector<int>& chain = pages_[pi].chain;
    const auto at = std::find(chain.begin(), chain.end(), title);
    if (at == chain.end() || at + 1 == chain.end()) continue;
    post +=
        "if (g2 == 1 and g1 == " + number(int(pi) + 1) + ") jump title " + number(*(at + 1)) + "; ";
  }
  return post + "call vmgm menu entry title;";
}

std::string DVDProject::dvdauthorScript(const std::vector<std::string>& menuFiles) const {
  const std::string format = options_.ntsc ? "ntsc" : "pal";
  const std::string video = "<video format=\"" + format + "\" aspect=\"" +
                            (options_.wide ? "16:9\" widescreen=\"nopanscan\"" : "4:3\"") + "/>";
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dvdauthor>\n <vmgm>\n";
  const std::vector<int>& first = pages_.front().chain;
  if (options_.blank || !options_.startInMenu)
    xml += "  <fpc>g1 = 1; g2 = 1; jump title " + number(first.empty() ? 1 : first.front()) +
           ";</fpc>\n";
  else
    xml += "  <fpc>g1 = 1; g2 = 0; jump vmgm menu 1;</fpc>\n";
  xml += "  <menus>\n   " + video + "\n";
  if (options_.wide)
    xml +=
        "   <subpicture><stream id=\"0\" mode=\"widescreen\"/>"
        "<stream id=\"1\" mode=\"letterbox\"/></subpicture>\n";
  for (size_t pi = 0; pi < pages_.size(); ++pi) {
    const Page& page = pages_[pi];
    xml += pi == 0 ? "   <pgc entry=\"title\">\n" : "   <pgc>\n";
    if (pi == 0 && pages_.size() > 1) {
      // Entered from a title: on to the page the title was chosen from.
      xml += "    <pre>";
      for (size_t q = 1; q < pages_.size(); ++q)
        xml += "if (g1 == " + number(int(q) + 1) + ") jump vmgm menu " + number(int(q) + 1) + "; ";
      xml += "</pre>\n";
    } else if (pi > 0) {
      // Shown: the top menu key leads to page 1 from here.
      xml += "    <pre>g1 = 1;</pre>\n";
    }
    // menuFiles needs an entry for each page; at() throws std::out_of_range when one is missing.
    xml += "    <vob file=\"" + xmlEscaped(menuFiles.at(pi)) + "\"/>\n";
    int n = 0;
    for (const Button& b : page.buttons)
      xml += "    <button name=\"b" + number(++n) + "\">" + b.command + "</button>\n";
    xml += "    <post>jump cell 1;</post>\n   </pgc>\n";
  }
  xml += "  </menus>\n </vmgm>\n <titleset>\n";
  // The menu key during a title: the page the title was chosen from.
  xml += "  <menus>\n   " + video +
         "\n   <pgc entry=\"root\"><pre>jump vmgm menu entry title;</pre></pgc>\n  </menus>\n";
  xml += "  <titles>\n   " + video + "\n";
  // The order must stay that of titles_: the jump commands name a title by its index + 1.
  for (size_t t = 0; t < titles_.size(); ++t) {
    xml += "   <pgc>\n    <vob file=\"" + xmlEscaped(titles_[t]) + "\"/>\n    <post>" +
           titlePost(int(t) + 1) + "</post>\n   </pgc>\n";
  }
  xml += "  </titles>\n </titleset>\n</dvdauthor>\n";
  return xml;
}
