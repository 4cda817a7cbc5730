#include "SubtitleEncodings.h"

#include "Bundle.h"
#include "CMMenuItem.h"
#include "MGPullDownButton.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

namespace {

struct EncodingName {
  int encoding;
  const char* name;
};

// The list, in menu order: Unicode, then by script, Western last.
constexpr EncodingName kEncodings[] = {
    {0x08000100, "Unicode (UTF-8)"},
    {0x10000100, "Unicode (UTF-16BE)"},
    {0x14000100, "Unicode (UTF-16LE)"},
    {0x18000100, "Unicode (UTF-32BE)"},
    {0x1c000100, "Unicode (UTF-32LE)"},
    {518, "Arabic (ISO 8859-6)"},
    {1286, "Arabic (Windows)"},
    {4, "Arabic (Mac OS)"},
    {516, "Baltic (ISO Latin 4)"},
    {525, "Baltic (ISO Latin 7)"},
    {1287, "Baltic (Windows)"},
    {526, "Celtic (ISO Latin 8)"},
    {39, "Celtic (Mac OS)"},
    {514, "Central European (ISO Latin 2)"},
    {528, "Central European (ISO Latin 10)"},
    {1281, "Central European (Windows Latin 2)"},
    {29, "Central European (Mac OS)"},
    {1586, "Chinese (GB 18030)"},
    {2096, "Chinese (ISO 2022-CN)"},
    {2352, "Simplified Chinese (GB 2312)"},
    {1057, "Simplified Chinese (Windows, DOS)"},
    {25, "Simplified Chinese (Mac OS)"},
    {2563, "Traditional Chinese (Big 5)"},
    {2566, "Traditional Chinese (Big 5 HKSCS)"},
    {2353, "Traditional Chinese (EUC)"},
    {1059, "Traditional Chinese (Windows, DOS)"},
    {2, "Traditional Chinese (Mac OS)"},
    {517, "Cyrillic (ISO 8859-5)"},
    {1282, "Cyrillic (Windows)"},
    {7, "Cyrillic (Mac OS)"},
    {2562, "Cyrillic (KOI8-R)"},
    {2568, "Ukrainian (KOI8-U)"},
    {519, "Greek (ISO 8859-7)"},
    {1283, "Greek (Windows)"},
    {6, "Greek (Mac OS)"},
    {520, "Hebrew (ISO 8859-8)"},
    {1285, "Hebrew (Windows)"},
    {5, "Hebrew (Mac OS)"},
    {2561, "Japanese (Shift JIS)"},
    {2080, "Japanese (ISO 2022-JP)"},
    {2336, "Japanese (EUC)"},
    {1056, "Japanese (Windows, DOS)"},
    {1, "Japanese (Mac OS)"},
    {2112, "Korean (ISO 2022-KR)"},
    {2368, "Korean (EUC)"},
    {1058, "Korean (Windows, DOS)"},
    {3, "Korean (Mac OS)"},
    {515, "Western (ISO Latin 3)"},
    {523, "Thai (ISO 8859-11)"},
    {1053, "Thai (Windows, DOS)"},
    {21, "Thai (Mac OS)"},
    {521, "Turkish (ISO Latin 5)"},
    {1284, "Turkish (Windows Latin 5)"},
    {35, "Turkish (Mac OS)"},
    {1288, "Vietnamese (Windows)"},
    {30, "Vietnamese (Mac OS)"},
    {513, "Western (ISO Latin 1)"},
    {527, "Western (ISO Latin 9)"},
    {1280, "Western (Windows Latin 1)"},
    {0, "Western (Mac OS Roman)"},
};

}  // namespace

const QList<int>& initEncodeList() {
  static const QList<int> list = [] {
    QList<int> l;
    l.reserve(int(std::size(kEncodings)));
    for (const EncodingName& e : kEncodings) l << e.encoding;
    return l;
  }();
  return list;
}

QString convertCFEncodingsToLocalNSString(int encoding) {
  for (const EncodingName& e : kEncodings)
    if (e.encoding == encoding) return QString::fromLatin1(e.name);
  return QString();
}

CMMenuPtr subTitleEncodeMenuWithArrayEx(const QList<int>& encodings) {
  auto menu = std::make_shared<CMMenu>();
  const auto handler = [](CMMenuItem* item) { clickChangeSubtitleEcodeEx(item); };
  const QString action = QStringLiteral("clickChangeSubtitleEcodeEx:");

  CMMenuItemPtr automatic =
      menu->addItemWithTitle(platform::LocalizedString(QStringLiteral("Automatic")), action, handler, QString());
  automatic->setTag(kSubtitleEncodingAutomatic);

  // Nothing stored or registered is "Automatic", not encoding 0 (Mac OS Roman).
  const auto& defaults = platform::UserDefaults::standard();
  const qint64 stored = defaults.objectForKey(KUDKeySubtitleDefaultEncoding).isValid()
                            ? defaults.integerForKey(KUDKeySubtitleDefaultEncoding)
                            : qint64(kSubtitleEncodingAutomatic);
  bool marked = false;
  for (const int encoding : encodings) {
    const QString name = convertCFEncodingsToLocalNSString(encoding);
    CMMenuItemPtr item =
        menu->addItemWithTitle(platform::LocalizedString(name), action, handler, QString());
    item->setTag(encoding);
    item->setRepresentedObject(name);
    if (encoding == stored) {
      item->setState(CMMenuItem::OnState);
      marked = true;
    }
  }
  if (!marked) automatic->setState(CMMenuItem::OnState);
  return menu;
}

void clickChangeSubtitleEcodeEx(CMMenuItem* item) {
  if (!item) return;
  if (CMMenu* menu = item->menu()) {
    for (const CMMenuItemPtr& other : menu->itemArray()) other->setState(CMMenuItem::OffState);
  }
  item->setState(CMMenuItem::OnState);
}

void setSubTitleEncodingsMenuForUserDefaultWithButtonEx(MGPullDownButton* button) {
  if (!button) return;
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
