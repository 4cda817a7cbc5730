#include "OVHPDesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kMainGroup = QStringLiteral("Desktop Entry");

bool hasUnwritableControl(const QString& text) {
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if ((u < 0x20 && u != '\n' && u != '\t' && u != '\r') || u == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::optional<OVHPDesktopEntry> OVHPDesktopEntry::read(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  // A desktop entry is a few hundred bytes; anything huge is not one.
  if (file.size() > 1024 * 1024) return std::nullopt;
  return fromData(file.readAll());
}

std::optional<OVHPDesktopEntry> OVHPDesktopEntry::fromData(const QByteArray& data) {
  OVHPDesktopEntry entry;
  bool inMain = false;
  bool sawMain = false;
  const QString text = QString::fromUtf8(data);
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
    if (trimmed.startsWith(QLatin1Char('['))) {
      const QString group = trimmed.mid(1, trimmed.size() - 2);
      // Only the first main group counts.
      inMain = trimmed.endsWith(QLatin1Char(']')) && group == kMainGroup && !sawMain;
      sawMain = sawMain || inMain;
      continue;
    }
    if (!inMain) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty() || entry.contains(key)) continue;  // the first of duplicates wins
    QString raw = line.mid(eq + 1);
    while (!raw.isEmpty() && (raw.front() == QLatin1Char(' ') || raw.front() == QLatin1Char('\t')))
      raw.remove(0, 1);
    entry.entries_.append({key, unescapeValue(raw)});
  }
  if (!sawMain) return std::nullopt;
  return entry;
}

QString OVHPDesktopEntry::value(const QString& key) const {
  for (const auto& e : entries_)
    if (e.first == key) return e.second.isNull() ? QStringLiteral("") : e.second;
  return QString();
}

bool OVHPDesktopEntry::contains(const QString& key) const {
  for (const auto& e : entries_)
    if (e.first == key) return true;
  return false;
}

void OVHPDesktopEntry::setValue(const QString& key, const QString& value) {
  for (auto& e : entries_)
    if (e.first == key) {
      e.second = value;
      return;
    }
  entries_.append({key, value});
}

QString OVHPDesktopEntry::program() const {
  const QStringList args = splitExec(value(QStringLiteral("Exec")));
  if (args.isEmpty() || !QDir::isAbsolutePath(args.front())) return QString();
  return QDir::cleanPath(args.front());
}

QByteArray OVHPDesktopEntry::toData() const {
  QString text = QLatin1Char('[') + kMainGroup + QStringLiteral("]\n");
  for (const auto& e : entries_) text += e.first + QLatin1Char('=') + escapeValue(e.second) + '\n';
  return text.toUtf8();
}

bool OVHPDesktopEntry::write(const QString& path, QString* error) const {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  for (const auto& e : entries_)
    if (hasUnwritableControl(e.first) || hasUnwritableControl(e.second) ||
        e.first.contains(QLatin1Char('=')) || e.first.contains(QLatin1Char('\n')))
      return fail(
          QStringLiteral("The value of %1 cannot be written to a desktop entry.").arg(e.first));
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder))
    return fail(QStringLiteral("Cannot create the folder %1.").arg(folder));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  const QByteArray data = toData();
  if (file.write(data) != data.size()) {
    file.cancelWriting();
    return fail(file.errorString());
  }
  if (!file.commit()) return fail(file.errorString());
  return true;
}

QString OVHPDesktopEntry::escapeValue(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    switch (c.unicode()) {
      case '\\':
        out += QStringLiteral("\\\\");
        break;
      case '\n':
        out += QStringLiteral("\\n");
        break;
      case '\t':
        out += QStringLiteral("\\t");
        break;
      case '\r':
        out += QStringLiteral("\\r");
        break;
      case ' ':
        // Spaces after "=" are dropped by readers: a leading one is escaped.
        out += i == 0 ? QStringLiteral("\\s") : QStringLiteral(" ");
        break;
      default:
        out += c;
    }
  }
  return out;
}

QString OVHPDesktopEntry::unescapeValue(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    const QChar next = text.at(i + 1);
    switch (next.unicode()) {
      case 's':
        out += QLatin1Char(' ');
        break;
      case 'n':
        out += QLatin1Char('\n');
        break;
      case 't':
        out += QLatin1Char('\t');
        break;
      case 'r':
        out += QLatin1Char('\r');
        break;
      case '\\':
        out += QLatin1Char('\\');
        break;
      default:
        // Not a string escape: left for the quoting rules of Exec.
        out += c;
        out += next;
    }
    ++i;
  }
  return out;
}

QString OVHPDesktopEntry::quoteExecArgument(const QString& argument) {
  QString out = QStringLiteral("\"");
  for (const QChar c : argument) {
    switch (c.unicode()) {
      case '"':
      case '`':
      case '$':
      case '\\':
        out += QLatin1Char('\\');
        out += c;
        break;
      case '%':
        out += QStringLiteral("%%");
        break;
      default:
        out += c;
    }
  }
  out += QLatin1Char('"');
  return out;
}

QStringList OVHPDesktopEntry::splitExec(const QString& exec) {
  QStringList args;
  QString current;
  bool inArgument = false;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    if (quoted) {
      if (c == QLatin1Char('"')) {
        quoted = false;
      } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                 QStringLiteral("\"`$\\").contains(exec.at(i + 1))) {
        current += exec.at(++i);
      } else {
        current += c;
      }
      continue;
    }
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
      if (inArgument) args.append(current);
      current.clear();
      inArgument = false;
      continue;
    }
    inArgument = true;
    if (c == QLatin1Char('"')) {
      quoted = true;
    } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
      current += exec.at(++i);
    } else {
      current += c;
    }
  }
  if (inArgument) args.append(current);
  for (QString& arg : args) {
    QString out;
    for (qsizetype i = 0; i < arg.size(); ++i) {
      out += arg.at(i);
      if (arg.at(i) == QLatin1Char('%') && i + 1 < arg.size() && arg.at(i + 1) == QLatin1Char('%'))
        ++i;
    }
    arg = out;
  }
  return args;
}
