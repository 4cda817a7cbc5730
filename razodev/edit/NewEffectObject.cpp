#include "NewEffectObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "Bundle.h"
#include "IM_Logger.h"
#include "XmlBounds.h"

NewEffectObject::NewEffectObject(QString caption, QString guid, QString imageName)
    : caption_(std::move(caption)), guid_(std::move(guid)), imageName_(std::move(imageName)) {}

QString NewEffectObject::imageTitle() const {
  const QString name = fileName(imageName_);
  return name.isEmpty() ? QString() : platform::LocalizedString(name);
}

QString NewEffectObject::fileName(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) return {};
  const QString last = info.fileName();
  const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? last : last.left(dot);
}

namespace neweffect {

namespace {

struct PlugInfo {
  QString caption;
  QString guid;
  QString thumb;
};

// The text of the element the reader stands on (its own and its children's
// text, in order); leaves the reader on the element's end.
QString stringValue(QXmlStreamReader& xml) {
  QString text;
  int depth = 1;
  while (depth > 0 && !xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement:
        ++depth;
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        break;
      case QXmlStreamReader::Characters:
        text += xml.text();
        break;
      default:
        break;
    }
  }
  return text;
}

// One "PlugInfo": the first "Caption", "GUID" and "ThumbFileName" among its
// child elements (an absent one reads as empty).
PlugInfo readPlugInfo(QXmlStreamReader& xml) {
  PlugInfo info;
  bool haveCaption = false, haveGuid = false, haveThumb = false;
  while (xml.readNextStartElement()) {
    const auto name = xml.name();
    if (name == QLatin1String("Caption") && !haveCaption) {
      info.caption = stringValue(xml).trimmed();
      haveCaption = true;
    } else if (name == QLatin1String("GUID") && !haveGuid) {
      info.guid = stringValue(xml).trimmed();
      haveGuid = true;
    } else if (name == QLatin1String("ThumbFileName") && !haveThumb) {
      info.thumb = stringValue(xml).trimmed();
      haveThumb = true;
    } else {
      xml.skipCurrentElement();
    }
  }
  return info;
}

NewEffectList g_presets;

constexpr qint64 kMaxPresetFileBytes = 16 * 1024 * 1024;

}  // namespace

QString presetFilePath() {
  return platform::Bundle::main().resourcePath() + QStringLiteral("/EffectPlug/VideoEffect.xml");
}

QString thumbnailFolder() {
  return platform::Bundle::main().resourcePath() + QStringLiteral("/NewEffectImage");
}

NewEffectLoadResult loadVideoEffectElement(const QString& xmlPath, const QString& imageFolder) {
  NewEffectLoadResult result;
  const QFileInfo info(xmlPath);
  if (xmlPath.isEmpty() || !info.exists() || info.isDir()) {
    IM_Logger::share().error("%s File not exists or is a path:%s", "loadVideoEffectElement",
                             qPrintable(xmlPath));
    return result;
  }
  QFile file(xmlPath);
  if (!file.open(QIODevice::ReadOnly)) return result;
  // The list is a few kilobytes; a file far larger is not one.
  if (file.size() > kMaxPresetFileBytes) {
    IM_Logger::share().error("%s %s is too large to be the effect list", "loadVideoEffectElement",
                             qPrintable(xmlPath));
    return result;
  }
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return result;
  // Held to the bounds first, whoever put the file there: a document shaped
  // to make the reader slow is refused before it is read.
  QString why;
  qint64 line = 0;
  if (!platform::XmlBounds::check(data, &why, &line)) {
    IM_Logger::share().error("%s %s is refused (line %lld): %s", "loadVideoEffectElement",
                             qPrintable(xmlPath), static_cast<long long>(line), qPrintable(why));
    return result;
  }

  QXmlStreamReader xml(data);
  if (!xml.readNextStartElement()) return result;  // no root element
  const QString folder = QDir::cleanPath(imageFolder);
  NewEffectList presets;
  presets << std::make_shared<const NewEffectObject>(QStringLiteral("None"), QString(),
                                                     folder + QStringLiteral("/None.png"));
  bool anyPlugInfo = false;
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("PlugInfo")) {
      xml.skipCurrentElement();
      continue;
    }
    anyPlugInfo = true;
    const PlugInfo plug = readPlugInfo(xml);
    if (plug.caption.isEmpty() || plug.guid.isEmpty() || plug.thumb.isEmpty()) continue;
    presets << std::make_shared<const NewEffectObject>(plug.caption, plug.guid,
                                                       folder + QLatin1Char('/') + plug.thumb);
  }
  // Read to the end so that damage after the last entry is noticed too.
  while (!xml.atEnd()) xml.readNext();
  if (xml.hasError() || !anyPlugInfo) return result;
  result.presets = std::move(presets);
  result.ok = true;
  return result;
}

const NewEffectList& sharedPresets() { return sharedPresets(presetFilePath(), thumbnailFolder()); }

const NewEffectList& sharedPresets(const QString& xmlPath, const QString& imageFolder) {
  if (g_presets.isEmpty()) {
    NewEffectLoadResult loaded = loadVideoEffectElement(xmlPath, imageFolder);
    if (loaded.ok) g_presets = std::move(loaded.presets);
  }
  return g_presets;
}

void resetSharedPresets() { g_presets.clear(); }

}  // namespace neweffect
