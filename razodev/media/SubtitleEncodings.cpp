/*
 * Keeps a table that ties each subtitle encoding's number to a display name and an IANA name, and
 * builds the encoding menus from it. Lookups go through findEncoding(), and a number that is not
 * in the table gives an empty string. Both menu builders put "Automatic" first, add one entry per
 * number given and mark the stored default, falling back to "Automatic" when no entry matches. In
 * the CMMenu form a click moves the mark through the shared handler; the pull-down button is
 * filled with that form.
 */
#include "SubtitleEncodings.h"

#include "Bundle.h"
#include "CMMenuItem.h"
#include "MGPullDownButton.h"
#include "SubtitleText.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QAction>
#include <QHash>
#include <QMenu>

namespace {

// The number also identifies the entry in the menus. 0 is a real encoding, so it cannot stand for
// "none". The name is the untranslated text; the menu builders localise it.
struct EncodingName {
  int encoding;
  const char* name;
  const char* iana;  // the IANA character-set name of the encoding
};

// The list, in menu order: Unicode, then by script, Western last.
constexpr EncodingName kEncodings[] = {
    {0x08000100, "Unicode (UTF-8)", "UTF-8"},
    {0x10000100, "Unicode (UTF-16BE)", "UTF-16BE"},
    {0x14000100, "Unicode (UTF-16LE)", "UTF-16LE"},
    {0x18000100, "Unicode (UTF-32BE)", "UTF-32BE"},
    {0x1c000100, "Unicode (UTF-32LE)", "UTF-32LE"},
    {518, "Arabic (ISO 8859-6)", "ISO-8859-6"},
    {1286, "Arabic (Windows)", "windows-1256"},
    {4, "Arabic (Mac OS)", "x-mac-arabic"},
    {516, "Baltic (ISO Latin 4)", "ISO-8859-4"},
    {525, "Baltic (ISO Latin 7)", "ISO-8859-13"},
    {1287, "Baltic (Windows)", "windows-1257"},
    {526, "Celtic (ISO Latin 8)", "ISO-8859-14"},
    {39, "Celtic (Mac OS)", "x-mac-celtic"},
    {514, "Central European (ISO Latin 2)", "ISO-8859-2"},
    {528, "Central European (ISO Latin 10)", "ISO-8859-16"},
    {1281, "Central European (Windows Latin 2)", "windows-1250"},
    {29, "Central European (Mac OS)", "x-mac-ce"},
    {1586, "Chinese (GB 18030)", "GB18030"},
    {2096, "Chinese (ISO 2022-CN)", "ISO-2022-CN"},
    {2352, "Simplified Chinese (GB 2312)", "GB2312"},
    {1057, "Simplified Chinese (Windows, DOS)", "GBK"},
    {25, "Simplified Chinese (Mac OS)", "x-mac-simp-chinese"},
    {2563, "Traditional Chinese (Big 5)", "Big5"},
    {2566, "Traditional Chinese (Big 5 HKSCS)", "Big5-HKSCS"},
    {2353, "Traditional Chinese (EUC)", "EUC-TW"},
    {1059, "Traditional Chinese (Windows, DOS)", "cp950"},
    {2, "Traditional Chinese (Mac OS)", "x-mac-trad-chinese"},
    {517, "Cyrillic (ISO 8859-5)", "ISO-8859-5"},
    {1282, "Cyrillic (Windows)", "windows-1251"},
    {7, "Cyrillic (Mac OS)", "x-mac-cyrillic"},
    {2562, "Cyrillic (KOI8-R)", "KOI8-R"},
    {2568, "Ukrainian (KOI8-U)", "KOI8-U"},
    {519, "Greek (ISO 8859-7)", "ISO-8859-7"},
    {1283, "Greek (Windows)", "windows-1253"},
    {6, "Greek (Mac OS)", "x-mac-greek"},
    {520, "Hebrew (ISO 8859-8)", "ISO-8859-8"},
    {1285, "Hebrew (Windows)", "windows-1255"},
    {5, "Hebrew (Mac OS)", "x-mac-hebrew"},
    {2561, "Japanese (Shift JIS)", "Shift_JIS"},
    {2080, "Japanese (ISO 2022-JP)", "ISO-2022-JP"},
    {2336, "Japanese (EUC)", "EUC-JP"},
    {1056, "Japanese (Windows, DOS)", "cp932"},
    {1, "Japanese (Mac OS)", "x-mac-japanese"},
    {2112, "Korean (ISO 2022-KR)", "ISO-2022-KR"},
    {2368, "Korean (EUC)", "EUC-KR"},
    {1058, "Korean (Windows, DOS)", "cp949"},
    {3, "Korean (Mac OS)", "x-mac-korean"},
    {515, "Western (ISO Latin 3)", "ISO-8859-3"},
    {523, "Thai (ISO 8859-11)", "ISO-8859-11"},
    {1053, "Thai (Windows, DOS)", "cp874"},
    {21, "Thai (Mac OS)", "x-mac-thai"},
    {521, "Turkish (ISO Latin 5)", "ISO-8859-9"},
    {1284, "Turkish (Windows Latin 5)", "windows-1254"},
    {35, "Turkish (Mac OS)", "x-mac-turkish"},
    {1288, "Vietnamese (Windows)", "windows-1258"},
    {30, "Vietnamese (Mac OS)", "x-mac-vietnamese"},
    {513, "Western (ISO Latin 1)", "ISO-8859-1"},
    {527, "Western (ISO Latin 9)", "ISO-8859-15"},
    {1280, "Western (Windows Latin 1)", "windows-1252"},
    {0, "Western (Mac OS Roman)", "macintosh"},
};

// Numbers must be unique in the table, as the first match wins. The pointer refers to the constant
// table itself, so it stays valid and must not be deleted.
const EncodingName* findEncoding(int encoding) {
  for (const EncodingName& e : kEncodings)
    if (e.encoding == encoding) return &e;
  return nullptr;
}

// The encoding stored as the default; nothing stored or registered is
// "Automatic", not encoding 0 (Mac OS Roman).
qint64 storedDefaultEncoding() {
  // The result stays 64 bits wide, so a stored number too large for an int is not cut down to one
  // that happens to match an encoding.
  const auto& defaults = platform::UserDefaults::standard();
  return defaults.objectForKey(KUDKeySubtitleDefaultEncoding).isValid()
             ? defaults.integerForKey(KUDKeySubtitleDefaultEncoding)
             : qint64(kSubtitleEncodingAutomatic);
}

}  // namespace

const QList<int>& initEncodeList() {
  // Built on the first call, in the order of the table, which thereby becomes the order of the
  // menu. Callers may keep the reference for the life of the process.
  static const QList<int> list = [] {
    QList<int> l;
    l.reserve(int(std::size(kEncodings)));
    for (const EncodingName& e : kEncodings) l << e.encoding;
    return l;
  }();
  return list;
}

QString convertCFEncodingsToLocalNSString(int encoding) {
  const EncodingName* e = findEncoding(encoding);
  return e ? QString::fromLatin1(e->name) : QString();
}

// Answers from the table alone: 1057 gives "GBK" whether or not the converter library knows it.
// subtitleCharsetOfEncoding() makes that further check.
QString ianaCharSetNameOfEncoding(int encoding) {
  const EncodingName* e = findEncoding(encoding);
  return e ? QString::fromLatin1(e->iana) : QString();
}

QString subtitleCharsetOfEncoding(int encoding) {
  // Asking the converter library costs a converter opening; the answers
  // never change within a process. Main thread only, as every menu here.
  static QHash<int, QString> known;
  const auto it = known.constFind(encoding);
  if (it != known.constEnd()) return *it;
  const QString iana = ianaCharSetNameOfEncoding(encoding);
  // Empty both for a number outside the table and for a name the converter side does not
  // recognise. Otherwise the table's own spelling is returned, not the name that
  // standardCharsetName() answers.
  const QString usable =
      iana.isEmpty() || SubtitleText::standardCharsetName(iana).isEmpty() ? QString() : iana;
  // Empty answers are kept as well, so an unusable encoding is not tried again each time.
  known.insert(encoding, usable);
  return usable;
}

CMMenuPtr subTitleEncodeMenuWithArrayEx(const QList<int>& encodings) {
  auto menu = std::make_shared<CMMenu>();
  // One handler serves every entry and learns from its argument which item was clicked.
  const auto handler = [](CMMenuItem* item) { clickChangeSubtitleEcodeEx(item); };
  const QString action = QStringLiteral("clickChangeSubtitleEcodeEx:");

  CMMenuItemPtr automatic =
      menu->addItemWithTitle(platform::LocalizedString(QStringLiteral("Automatic")), action, handler, QString());
  automatic->setTag(kSubtitleEncodingAutomatic);

  // Read once, so all entries are compared with the same value even if the default changes later;
  // an existing menu does not follow such a change.
  const qint64 stored = storedDefaultEncoding();
  bool marked = false;
  for (const int encoding : encodings) {
    const QString name = convertCFEncodingsToLocalNSString(encoding);
    CMMenuItemPtr item =
        menu->addItemWithTitle(platform::LocalizedString(name), action, handler, QString());
    // The tag carries the number and the represented object the untranslated name, so a choice can
    // be identified without relying on the localised title.
    item->setTag(encoding);
    item->setRepresentedObject(name);
    if (encoding == stored) {
      item->setState(CMMenuItem::OnState);
      marked = true;
    }
  }
  // With 1281 stored but only 518 and 1286 offered, "Automatic" gets the mark although the stored
  // default remains 1281.
  if (!marked) automatic->setState(CMMenuItem::OnState);
  return menu;
}

// The same entries as a QMenu owned by the caller. No handler is connected and the actions form no
// exclusive group, so the checks show the state at the time of building; the number of an entry is
// in its data().
std::unique_ptr<QMenu> subTitleEncodeMenuWithArray(const QList<int>& encodings) {
  auto menu = std::make_unique<QMenu>();
  QAction* automatic = menu->addAction(platform::LocalizedString(QStringLiteral("Automatic")));
  automatic->setData(kSubtitleEncodingAutomatic);
  automatic->setCheckable(true);

  const qint64 stored = storedDefaultEncoding();
  bool marked = false;
  for (const int encoding : encodings) {
    const QString name = convertCFEncodingsToLocalNSString(encoding);
    QAction* action = menu->addAction(platform::LocalizedString(name));
    action->setData(encoding);
    // An action shows a check mark only when it is checkable, so this comes before the entry is
    // checked.
    action->setCheckable(true);
    if (encoding == stored) {
      action->setChecked(true);
      marked = true;
    }
  }
  if (!marked) automatic->setChecked(true);
  return menu;
}

// Makes the clicked item the only marked one of its menu. Only the menu's marks change; the stored
// default is not written here.
void clickChangeSubtitleEcodeEx(CMMenuItem* item) {
  if (!item) return;
  if (CMMenu* menu = item->menu()) {
    // The loop clears the clicked item too, so its own mark has to be set afterwards. An item
    // without a menu skips the loop and is simply marked.
    for (const CMMenuItemPtr& other : menu->itemArray()) other->setState(CMMenuItem::OffState);
  }
  item->setState(CMMenuItem::OnState);
}

void setSubTitleEncodingsMenuForUserDefaultWithButtonEx(MGPullDownButton* button) {
  if (!button) return;
  // The builder marks an entry in every case, "Automatic" if no other, so the loop below has an
  // item to select.
  const CMMenuPtr menu = subTitleEncodeMenuWithArrayEx(initEncodeList());
  button->setCmmenu(menu);
  // The button shows what is stored, not merely the first entry.
  for (const CMMenuItemPtr& item : menu->itemArray()) {
    if (item->state() == CMMenuItem::OnState) {
      button->setSelectedItem(item);
      break;
    }
  }
}
