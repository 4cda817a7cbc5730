#pragma once
// Reads back a DVD-Video folder with the DVD tools, independently of the
// builder: lsdvd for the titles, dvdunauthor for the menus' buttons and the
// navigation commands (run on a small DVD virtual machine), spuunmux and
// the VOB's navigation packs for the button highlights.

#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace fwtest {

struct TitleFacts {
  double length = 0;  // seconds
  QString format;     // "PAL" or "NTSC"
  QString aspect;     // "16/9" or "4/3"
  int width = 0, height = 0;
};

// lsdvd's titles of a DVD-Video folder; empty with *error set on failure.
QList<TitleFacts> lsdvdTitles(const QString& folder, QString* error);

// One program chain as dvdunauthor writes it back.
struct Pgc {
  QString pre, post;
  QMap<int, QString> buttons;  // button number -> its commands
  QString vob;                 // the file dvdunauthor extracted
};

struct Disc {
  QString fpc;
  std::vector<Pgc> menus;   // the video manager's menus
  std::vector<Pgc> titles;  // the titles of title set 1
  Pgc rootMenu;             // title set 1's root menu (the menu key during a title)
  bool hasRootMenu = false;
  int titleSets = 0;
  QString folder;  // where dvdunauthor wrote its files
};

// Runs dvdunauthor on <folder>/VIDEO_TS into workFolder and reads its script.
bool unauthor(const QString& folder, const QString& workFolder, Disc* disc, QString* error);

// The DVD virtual machine's general registers and what it did.
struct Machine {
  std::array<int, 16> g{};
  std::vector<int> played;  // titles played, in order
  int steps = 0;
};

// Runs commands to the statement that leaves them ("jump title 2",
// "call vmgm menu entry title resume 1", "jump pgc tail", ...); "" when
// they run off their end.
QString execute(const QString& code, Machine& m);

// Follows the disc from a leaving statement through the titles it plays
// (each to its end) and the menus' pre commands until a menu shows:
// "menu N", or "stuck: <statement>" for anything else.
QString follow(const Disc& disc, Machine& m, QString statement);

// Presses button `button` of menu `menu` (numbers from 1) and follows the disc.
QString press(const Disc& disc, Machine& m, int menu, int button);

// The buttons spuunmux reads from a menu VOB for a subpicture stream, and
// the place of that stream's highlight picture (its offset and size).
struct Highlights {
  QList<QRect> buttons;  // x0,y0 .. x1,y1 as spuunmux gives them (x1, y1 exclusive)
  QRect picture;
  bool opaqueCorners = false;  // each button's corners are painted
  bool clearCentres = false;   // each button's centre is transparent
};
bool spuunmux(const QString& vob, int stream, const QString& workFolder, Highlights* out,
              QString* error);

// The button groups of the first highlighted navigation pack of a VOB: for
// each group its display type and button rectangles (x1, y1 as stored).
struct ButtonGroup {
  int displayType = 0;  // 0 4:3, 1 wide, 2 letterbox, 4 pan-scan
  QList<QRect> buttons;
};
QList<ButtonGroup> navButtonGroups(const QString& vob, QString* error);

// The rectangle (x0, y0) .. (x1, y1) with x1, y1 exclusive.
inline QRect edges(int x0, int y0, int x1, int y1) {
  return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

}  // namespace fwtest
