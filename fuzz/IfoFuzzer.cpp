// libFuzzer target: DVD information files (a VIDEO_TS.IFO followed by a
// VTS_nn_0.IFO) must parse and lay out their titles without reading outside
// their bytes, and give consistent titles.

#include "DVDReadIfo.h"
#include "DVDReadSupport.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// A trap ends the process, which libFuzzer records as a crash together with the input.
void check(bool condition) {
  if (!condition) __builtin_trap();
}

// The rules each laid-out title must keep. A chapter's cell index may equal the cell count, one
// past the last cell.
void checkTitle(const DVDReadTitle& t) {
  check(t.chapters.size() == t.chapterCells.size());
  check(std::isfinite(t.length) && t.length >= 0);
  for (const int c : t.chapterCells) check(c >= 0 && c <= t.cells.size());
  for (const DVDReadCell& c : t.cells) check(c.firstSector <= c.lastSector);
  for (const DVDChapterInfo& ch : t.chapters) check(ch.length >= 0 && ch.start >= 0);
  check(t.byteSize() >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  // The input is cut where the title set's signature begins: the bytes before it act as the
  // manager file, the rest as the title set file. Without a signature both parsers get the whole
  // input.
  qsizetype split = bytes.indexOf("DVDVIDEO-VTS");
  if (split < 0) split = bytes.size();
  const QByteArray vmg = bytes.left(split);
  const QByteArray vts = split < bytes.size() ? bytes.mid(split) : bytes;

  DVDReadManagerInfo manager;
  DVDReadTitleSetInfo set;
  const bool haveManager = DVDReadParseManagerInfo(vmg, &manager);
  const bool haveSet = DVDReadParseTitleSetInfo(vts, &set);
  check(manager.titles.size() <= 99 && set.titles.size() <= 99);

  DVDReadTitle title;
  QString error;
  // Title numbers count from 1, the list from 0. A manager that parsed is laid out even without a
  // title set, to exercise the null case.
  if (haveManager)
    for (int n = 1; n <= manager.titles.size(); ++n)
      if (DVDReadLayoutTitle(n, manager.titles.at(n - 1), haveSet ? &set : nullptr, &title, &error)) checkTitle(title);
  if (haveSet)
    for (int n = 1; n <= set.titles.size(); ++n) {
      // The set's titles are also reached without a manager, through an entry made up here.
      DVDReadTitleEntry entry;
      entry.titleSet = 1;
      entry.titleInSet = n;
      if (DVDReadLayoutTitle(n, entry, &set, &title, &error)) checkTitle(title);
    }
  return 0;
}
