/*
 * Runs the DVD tools as child processes and turns what they write into values a test can compare.
 * unauthor() fills a Disc with the command text of its program chains; press() picks a button's
 * commands from it, execute() compiles and runs them on a Machine, and follow() goes on from the
 * statement that left them until a menu stays on screen. The Machine carries its registers from
 * one step to the next, so the caller sets it up first. spuunmux() and navButtonGroups() take the
 * VOB paths unauthor() found, so its work folder has to last until they are done.
 */
#include "DiscReadBack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>

namespace fwtest {
namespace {

// The arguments go to the program as a list, without a shell, so spaces and quotes in paths need
// no escaping. An empty cwd keeps the current folder; out and error may both be null.
bool run(const QString& program, const QStringList& args, const QString& cwd, QByteArray* out,
         QString* error) {
  QProcess p;
  if (!cwd.isEmpty()) p.setWorkingDirectory(cwd);
  p.start(program, args);
  // The order counts: exit status and exit code mean something only once the process has finished.
  // After a timeout the QProcess destructor kills what still runs.
  if (!p.waitForStarted(20000) || !p.waitForFinished(120000) ||
      p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    if (error)
      *error = QStringLiteral("%1 %2 failed: %3")
                   .arg(program, args.join(QLatin1Char(' ')),
                        QString::fromLocal8Bit(p.readAllStandardError()));
    return false;
  }
  if (out) *out = p.readAllStandardOutput();
  return true;
}

}  // namespace

QList<TitleFacts> lsdvdTitles(const QString& folder, QString* error) {
  QByteArray out;
  // lsdvd writes the device's name into its XML as it is: run it in the
  // folder, on ".".
  if (!run(QStringLiteral("lsdvd"), {"-v", "-Ox", QStringLiteral(".")}, folder, &out, error))
    return {};
  // lsdvd prints a notice about CSS before its XML.
  out = out.mid(out.indexOf("<?xml"));
  QList<TitleFacts> titles;
  QXmlStreamReader xml(out);
  TitleFacts* current = nullptr;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const auto name = xml.name();
    if (name == QLatin1String("track")) {
      titles.append(TitleFacts{});
      // Taken anew after each append, which may move the elements. Elements are matched by name
      // alone, whatever their parent, so a later one of the same name within a track replaces the
      // value.
      current = &titles.last();
    } else if (current && name == QLatin1String("length")) {
      current->length = xml.readElementText().toDouble();
    } else if (current && name == QLatin1String("format")) {
      current->format = xml.readElementText();
    } else if (current && name == QLatin1String("aspect")) {
      current->aspect = xml.readElementText();
    } else if (current && name == QLatin1String("width")) {
      current->width = xml.readElementText().toInt();
    } else if (current && name == QLatin1String("height")) {
      current->height = xml.readElementText().toInt();
    }
  }
  if (xml.hasError() && error) *error = xml.errorString();
  return titles;
}

// dvdunauthor writes dvdauthor.xml and the VOBs into its current folder, hence the run inside
// workFolder. The result is gathered in a local Disc and copied out at the end, so a failure
// leaves *disc as it was. error must not be null here.
bool unauthor(const QString& folder, const QString& workFolder, Disc* disc, QString* error) {
  QDir().mkpath(workFolder);
  if (!run(QStringLiteral("dvdunauthor"), {folder + QStringLiteral("/VIDEO_TS")}, workFolder,
           nullptr, error))
    return false;
  QFile file(workFolder + QStringLiteral("/dvdauthor.xml"));
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("dvdunauthor wrote no dvdauthor.xml");
    return false;
  }
  Disc d;
  d.folder = workFolder;
  QXmlStreamReader xml(&file);
  enum { None, Vmgm, Titleset } domain = None;
  bool inTitles = false;
  Pgc* pgc = nullptr;
  while (!xml.atEnd()) {
    xml.readNext();
    const auto name = xml.name();
    if (xml.isEndElement()) {
      // Ends the chain, so that commands standing outside a pgc are not added to the last one
      // read.
      if (name == QLatin1String("pgc")) pgc = nullptr;
      if (name == QLatin1String("titles")) inTitles = false;
      continue;
    }
    if (!xml.isStartElement()) continue;
    if (name == QLatin1String("vmgm")) {
      domain = Vmgm;
    } else if (name == QLatin1String("titleset")) {
      domain = Titleset;
      // Counted at the start tag, before the set's chains are read: titleSets == 1 below therefore
      // means "inside the first set". Chains of a second set get a null pgc and their commands are
      // passed over.
      ++d.titleSets;
    } else if (name == QLatin1String("titles")) {
      inTitles = true;
    } else if (name == QLatin1String("fpc")) {
      d.fpc = xml.readElementText(QXmlStreamReader::SkipChildElements);
    } else if (name == QLatin1String("pgc")) {
      if (domain == Vmgm) {
        d.menus.emplace_back();
        pgc = &d.menus.back();
      } else if (domain == Titleset && inTitles && d.titleSets == 1) {
        d.titles.emplace_back();
        pgc = &d.titles.back();
      } else if (domain == Titleset && d.titleSets == 1 &&
                 xml.attributes().value("entry").contains(QLatin1String("root"))) {
        d.hasRootMenu = true;
        pgc = &d.rootMenu;
      } else {
        pgc = nullptr;
      }
    } else if (pgc && name == QLatin1String("pre")) {
      pgc->pre = xml.readElementText(QXmlStreamReader::SkipChildElements);
    } else if (pgc && name == QLatin1String("post")) {
      pgc->post = xml.readElementText(QXmlStreamReader::SkipChildElements);
    } else if (pgc && name == QLatin1String("vob")) {
      // Joined to workFolder because the file is opened later by code that runs in another folder.
      pgc->vob = workFolder + QLatin1Char('/') + xml.attributes().value("file").toString();
    } else if (pgc && name == QLatin1String("button")) {
      const int number = xml.attributes().value("name").toInt();
      pgc->buttons[number] = xml.readElementText(QXmlStreamReader::SkipChildElements);
    }
  }
  if (xml.hasError()) {
    *error = xml.errorString();
    return false;
  }
  *disc = d;
  return true;
}

namespace {

// One flattened statement of the virtual machine.
struct Op {
  // IfNot jumps to its label when the condition fails and falls into the block when it holds.
  // compile() fills one Op by position, so the order of these fields matters there.
  enum Kind { Assign, IfNot, Goto, Label, Leave, Swap, Nothing } kind = Nothing;
  int target = 0;     // register assigned or swapped
  QString a, op, b;   // expression or condition
  int other = 0;      // the second register of a swap
  QString label;      // Goto, IfNot, Label
  QString statement;  // Leave
};

int registerNumber(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^g(\\d+)$"));
  const auto m = re.match(text.trimmed());
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A register gives its content, "5k" gives 5 * 1024 = 5120, and text that is no decimal number
// gives 0.
int value(const QString& term, const Machine& m) {
  const QString t = term.trimmed();
  const int r = registerNumber(t);
  if (r >= 0) return m.g[size_t(r)];
  if (t.endsWith(QLatin1Char('k'))) return t.chopped(1).toInt() * 1024;
  return t.toInt();
}

// Turns nested blocks into a flat list with jumps. "if (g1 == 2) { jump title 2; } else { g1 = 3;
// }" becomes: IfNot to #1, Leave "jump title 2", Goto #2, Label #1, Assign, Label #2. Made-up
// labels begin with "#" to stay apart from those of the code.
std::vector<Op> compile(const QString& code) {
  QString text = code;
  // Line breaks around braces and after semicolons leave one statement on a line, which the
  // patterns below rely on with their ^ and $.
  text.replace(QLatin1Char('{'), QStringLiteral("{\n"));
  text.replace(QLatin1Char('}'), QStringLiteral("\n}\n"));
  text.replace(QLatin1Char(';'), QStringLiteral(";\n"));
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) lines << t;
  }
  static const QRegularExpression ifRe(
      QStringLiteral("^if \\((\\S+) (==|!=|<=|>=|<|>) (\\S+)\\) \\{$"));
  // The second half is optional: "g1 = g2;" leaves captures 3 and 4 empty, and execute() takes an
  // empty operator as a plain copy.
  static const QRegularExpression assignRe(
      QStringLiteral("^(g\\d+) = (\\S+)(?: (\\+|-|\\*|/|%|and|or|xor|&|\\||\\^) (\\S+))?;$"));
  static const QRegularExpression swapRe(QStringLiteral("^swap\\((g\\d+), (g\\d+)\\);$"));
  std::vector<Op> ops;
  std::vector<QString> open;  // end labels of the open blocks
  int labels = 0;
  for (int i = 0; i < lines.size(); ++i) {
    const QString& s = lines[i];
    Op op;
    if (const auto m = ifRe.match(s); m.hasMatch()) {
      op.kind = Op::IfNot;
      op.a = m.captured(1);
      op.op = m.captured(2);
      op.b = m.captured(3);
      op.label = QStringLiteral("#%1").arg(++labels);
      open.push_back(op.label);
    } else if (s == QLatin1String("}")) {
      const QString end = open.empty() ? QString() : open.back();
      if (!open.empty()) open.pop_back();
      // The Goto must come before the block's end label: a branch that ran skips the else part,
      // while a failed condition lands behind the Goto, at the start of the else part. The else
      // line itself is consumed here.
      if (i + 1 < lines.size() && lines[i + 1] == QLatin1String("else {")) {
        const QString after = QStringLiteral("#%1").arg(++labels);
        ops.push_back({Op::Goto, 0, {}, {}, {}, 0, after, {}});
        open.push_back(after);
        ++i;
      }
      op.kind = Op::Label;
      op.label = end;
    } else if (s.endsWith(QLatin1Char(':'))) {
      op.kind = Op::Label;
      op.label = s.chopped(1);
    } else if (s.startsWith(QLatin1String("goto "))) {
      op.kind = Op::Goto;
      op.label = s.mid(5).chopped(1).trimmed();
    } else if (const auto m = assignRe.match(s); m.hasMatch()) {
      op.kind = Op::Assign;
      op.target = registerNumber(m.captured(1));
      op.a = m.captured(2);
      op.op = m.captured(3);
      op.b = m.captured(4);
    } else if (const auto m = swapRe.match(s); m.hasMatch()) {
      op.kind = Op::Swap;
      op.target = registerNumber(m.captured(1));
      op.other = registerNumber(m.captured(2));
    } else if (s.startsWith(QLatin1String("button =")) || s.startsWith(QLatin1String("audio =")) ||
               s.startsWith(QLatin1String("subtitle ="))) {
      // These settings touch no general register. Without this case they would count as statements
      // that leave the commands.
      op.kind = Op::Nothing;
    } else {
      // Whatever is not recognised ends the run and is handed back as text, so an unexpected
      // statement shows up in the result. The semicolon goes so that press() can compare with
      // "jump pgc tail".
      op.kind = Op::Leave;
      op.statement = s.endsWith(QLatin1Char(';')) ? s.chopped(1).trimmed() : s;
    }
    ops.push_back(op);
  }
  return ops;
}

bool holds(int a, const QString& op, int b) {
  if (op == QLatin1String("==")) return a == b;
  if (op == QLatin1String("!=")) return a != b;
  if (op == QLatin1String("<")) return a < b;
  if (op == QLatin1String(">")) return a > b;
  if (op == QLatin1String("<=")) return a <= b;
  return a >= b;
}

// Registers hold 16 bits, so sums and differences wrap: 65535 + 1 gives 0 and 0 - 1 gives 65535. A
// division by zero gives 65535, a remainder by zero leaves a as it is. The operators assignRe lets
// through end in xor.
int apply(int a, const QString& op, int b) {
  if (op == QLatin1String("+")) return (a + b) & 0xFFFF;
  if (op == QLatin1String("-")) return (a - b) & 0xFFFF;
  if (op == QLatin1String("*")) return (a * b) & 0xFFFF;
  if (op == QLatin1String("/")) return b ? a / b : 0xFFFF;
  if (op == QLatin1String("%")) return b ? a % b : a;
  if (op == QLatin1String("and") || op == QLatin1String("&")) return a & b;
  if (op == QLatin1String("or") || op == QLatin1String("|")) return a | b;
  return a ^ b;
}

// "jump vmgm menu 3" gives 3 and the title entry gives 1. 0 stands for "no menu", which follow()
// reports as stuck.
int menuNumber(const QString& statement) {
  static const QRegularExpression re(QStringLiteral("^(?:jump|call) (?:vmgm )?menu (\\d+)"));
  const auto m = re.match(statement);
  if (m.hasMatch()) return m.captured(1).toInt();
  if (statement.startsWith(QLatin1String("call vmgm menu entry title")) ||
      statement.startsWith(QLatin1String("jump vmgm menu entry title")))
    return 1;
  return 0;
}

}  // namespace

// Labels are collected in a first pass so that a goto may jump forward. An endless loop or an
// absent label comes back as text too; follow() finds neither a title nor a menu in it and says
// "stuck".
QString execute(const QString& code, Machine& m) {
  const std::vector<Op> ops = compile(code);
  std::map<QString, size_t> labels;
  for (size_t i = 0; i < ops.size(); ++i)
    if (ops[i].kind == Op::Label) labels[ops[i].label] = i;
  size_t pc = 0;
  while (pc < ops.size()) {
    // steps belongs to the Machine and is not reset here, so the limit covers all runs on the same
    // Machine together.
    if (++m.steps > 100000) return QStringLiteral("endless loop");
    const Op& op = ops[pc++];
    switch (op.kind) {
      case Op::Assign: {
        const int a = value(op.a, m);
        m.g[size_t(op.target)] = op.op.isEmpty() ? a & 0xFFFF : apply(a, op.op, value(op.b, m));
        break;
      }
      case Op::IfNot:
        if (!holds(value(op.a, m), op.op, value(op.b, m))) {
          if (!labels.count(op.label)) return QStringLiteral("no label ") + op.label;
          pc = labels[op.label];
        }
        break;
      case Op::Goto:
        if (!labels.count(op.label)) return QStringLiteral("no label ") + op.label;
        pc = labels[op.label];
        break;
      case Op::Swap:
        std::swap(m.g[size_t(op.target)], m.g[size_t(op.other)]);
        break;
      case Op::Leave:
        return op.statement;
      case Op::Label:
      case Op::Nothing:
        break;
    }
  }
  return {};
}

// Each turn handles one statement. For example "jump title 2" notes title 2 as played and runs its
// post commands; if they say "jump vmgm menu 1", that menu's pre commands run, and when these
// reach their end without leaving, the answer is "menu 1". A call is followed like a jump, and 500
// turns end a circle.
QString follow(const Disc& disc, Machine& m, QString statement) {
  static const QRegularExpression titleRe(QStringLiteral("^jump title (\\d+)"));
  for (int hops = 0; hops < 500; ++hops) {
    if (const auto t = titleRe.match(statement); t.hasMatch()) {
      const int title = t.captured(1).toInt();
      if (title < 1 || title > int(disc.titles.size()))
        return QStringLiteral("stuck: ") + statement;
      m.played.push_back(title);
      // The title plays to its end, then its post commands run.
      const QString after = execute(disc.titles[size_t(title - 1)].post, m);
      if (after.isEmpty())
        return QStringLiteral("stuck: title %1 ends without a way on").arg(title);
      statement = after;
      continue;
    }
    const int menu = menuNumber(statement);
    if (menu < 1 || menu > int(disc.menus.size())) return QStringLiteral("stuck: ") + statement;
    const QString pre = execute(disc.menus[size_t(menu - 1)].pre, m);
    if (pre.isEmpty()) return QStringLiteral("menu %1").arg(menu);
    statement = pre;
  }
  return QStringLiteral("stuck: too many hops");
}

// The registers in m are input as well: what the button's commands store there steers the post
// commands behind "jump pgc tail".
QString press(const Disc& disc, Machine& m, int menu, int button) {
  if (menu < 1 || menu > int(disc.menus.size())) return QStringLiteral("no such menu");
  const Pgc& pgc = disc.menus[size_t(menu - 1)];
  if (!pgc.buttons.contains(button)) return QStringLiteral("no such button");
  QString statement = execute(pgc.buttons.value(button), m);
  if (statement == QLatin1String("jump pgc tail")) statement = execute(pgc.post, m);
  return follow(disc, m, statement);
}

bool spuunmux(const QString& vob, int stream, const QString& workFolder, Highlights* out,
              QString* error) {
  QDir().mkpath(workFolder);
  // VOB name and stream number keep the output of several calls apart in one work folder.
  const QString base =
      QStringLiteral("spu-%1-%2").arg(QFileInfo(vob).completeBaseName()).arg(stream);
  if (!run(QStringLiteral("spuunmux"), {"-s", QString::number(stream), "-o", base, vob}, workFolder,
           nullptr, error))
    return false;
  QFile file(workFolder + QLatin1Char('/') + base + QStringLiteral(".xml"));
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("spuunmux found no subpicture in stream %1").arg(stream);
    return false;
  }
  Highlights h;
  QString picture;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const auto a = xml.attributes();
    if (xml.name() == QLatin1String("spu") && picture.isEmpty()) {
      picture = a.value("highlight").toString();
      h.picture.moveTopLeft(QPoint(a.value("xoffset").toInt(), a.value("yoffset").toInt()));
    } else if (xml.name() == QLatin1String("button")) {
      h.buttons << edges(a.value("x0").toInt(), a.value("y0").toInt(), a.value("x1").toInt(),
                         a.value("y1").toInt());
    }
  }
  const QImage image(workFolder + QLatin1Char('/') + picture);
  if (image.isNull()) {
    *error = QStringLiteral("no highlight picture in stream %1").arg(stream);
    return false;
  }
  h.picture.setSize(image.size());
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  // The picture covers just a part of the screen, so screen positions are moved by its offset;
  // outside it there is nothing painted and the alpha is 0.
  auto alphaAt = [&](int x, int y) {
    const QPoint p = QPoint(x, y) - h.picture.topLeft();
    return argb.rect().contains(p) ? qAlpha(argb.pixel(p)) : 0;
  };
  // Without a button both flags stay false, so an empty stream cannot pass as well drawn.
  h.opaqueCorners = h.clearCentres = !h.buttons.isEmpty();
  for (const QRect& b : h.buttons) {
    // right() and bottom() are the last pixels inside: a button at x 64 with width 200 is looked
    // at in columns 64 and 263.
    if (!alphaAt(b.left(), b.top()) || !alphaAt(b.right(), b.bottom())) h.opaqueCorners = false;
    if (alphaAt(b.center().x(), b.center().y())) h.clearCentres = false;
  }
  *out = h;
  return true;
}

QList<ButtonGroup> navButtonGroups(const QString& vob, QString* error) {
  QFile file(vob);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read ") + vob;
    return {};
  }
  const QByteArray data = file.readAll();
  // Reading past the end gives 0 instead of failing, and uchar keeps bytes above 127 from turning
  // negative.
  auto byte = [&](qsizetype at) { return at < data.size() ? uchar(data[at]) : 0u; };
  for (qsizetype sector = 0; sector + 2048 <= data.size(); sector += 2048) {
    // The length is given because the pattern starts with zero bytes. The search may run on into a
    // later sector; such a hit is left for that sector's own turn.
    const qsizetype at = data.indexOf(QByteArray("\x00\x00\x01\xBF", 4), sector);
    if (at < 0 || at >= sector + 2048 || byte(at + 6) != 0) continue;
    // PCI: general information (60 bytes), angle information (36), then
    // the highlight information.
    const qsizetype hli = at + 7 + 0x60;
    if (((byte(hli) << 8) | byte(hli + 1)) == 0) continue;
    const unsigned groups = (byte(hli + 14) >> 4) & 3;
    const unsigned types[3] = {byte(hli + 14) & 7u, (byte(hli + 15) >> 4) & 7u,
                               byte(hli + 15) & 7u};
    const int count = int(byte(hli + 17));
    QList<ButtonGroup> result;
    // The groups share 36 places: with two groups the second starts at place 18, with three at 12
    // and 24. No group gives an empty list, and the test avoids dividing by zero.
    const int perGroup = groups ? 36 / int(groups) : 36;
    for (unsigned g = 0; g < groups; ++g) {
      ButtonGroup group;
      group.displayType = int(types[g]);
      for (int k = 0; k < count; ++k) {
        const qsizetype o = hli + 22 + 24 + (qsizetype(g) * perGroup + k) * 18;
        // Three bytes hold two coordinates: 0x040108 gives 0x40 = 64 from bit 12 up and 0x108 =
        // 264 in the low ten bits, a button 200 wide.
        const unsigned x = (byte(o) << 16) | (byte(o + 1) << 8) | byte(o + 2);
        const unsigned y = (byte(o + 3) << 16) | (byte(o + 4) << 8) | byte(o + 5);
        group.buttons << edges(int((x >> 12) & 1023), int((y >> 12) & 1023), int(x & 1023),
                               int(y & 1023));
      }
      result << group;
    }
    return result;
  }
  *error = QStringLiteral("no highlighted navigation pack in ") + vob;
  return {};
}

}  // namespace fwtest
