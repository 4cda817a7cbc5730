// Damaged and hostile files get an error code (or a plain reading), never a
// crash, and never an allocation of what a header claims.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <taglib/mp4file.h>

#include <functional>

#include <QStringDecoder>

#include "HostileXml.h"
#include "TagloomTestSupport.h"

using namespace tagloomtest;

namespace {

QByteArray be32(quint32 v) {
  return QByteArray(1, char(v >> 24)) + char((v >> 16) & 0xFF) + char((v >> 8) & 0xFF) +
         char(v & 0xFF);
}
QByteArray syncsafe(quint32 v) {
  return QByteArray(1, char((v >> 21) & 0x7F)) + char((v >> 14) & 0x7F) + char((v >> 7) & 0x7F) +
         char(v & 0x7F);
}

// The MPEG frames of an MP3 (its own ID3v2 tag left out).
QByteArray mp3Frames() {
  const QByteArray mp3 = testsupport::readFile(fixtureOf(formats()[0]));
  if (!mp3.startsWith("ID3")) return mp3;
  qint64 size = 0;
  for (int i = 6; i < 10; ++i) size = (size << 7) | quint8(mp3[i]);
  return mp3.mid(int(10 + size));
}

QByteArray id3Frame(const char* id, const QByteArray& body) {
  return QByteArray(id, 4) + syncsafe(quint32(body.size())) + QByteArray(2, '\0') + body;
}

// An ID3v2.4 tag whose texts are broken: UTF-16 of odd length with a lone
// surrogate and no BOM, Latin-1 garbage, an unknown encoding, a truncated
// comment, a picture frame shorter than its header.
QByteArray brokenEncodings() {
  QByteArray frames;
  frames += id3Frame("TIT2", QByteArray("\x01\x00\xD8\x41\x00\x42", 6));
  frames += id3Frame("TPE1", QByteArray("\x00\xFF\xFE\x80\x81\xC3\x28\xA0", 8));
  frames += id3Frame("TALB", QByteArray("\x07garbage", 8));
  frames += id3Frame("TRCK", QByteArray("\x03\xF0\x28\x8C\x28/\xFF", 7));
  frames += id3Frame("COMM", QByteArray("\x01", 1));
  frames += id3Frame("APIC", QByteArray("\x00image/jpeg", 11));
  frames += id3Frame("POPM", QByteArray());
  return QByteArray("ID3\x04\x00\x00", 6) + syncsafe(quint32(frames.size())) + frames + mp3Frames();
}

// An MP4 with a tagged cover whose "moov" atom claims a size far beyond the file.
QByteArray mp4WithHugeAtom(bool sixtyFourBit) {
  QByteArray mp4 = testsupport::readFile(testsupport::fixtureMp4());
  const int moov = mp4.indexOf("moov") - 4;
  if (moov < 0) return QByteArray();
  if (sixtyFourBit)
    mp4.replace(moov, 8, be32(1) + "moov" + be32(0x40000000) + be32(0));  // 2^62 bytes
  else
    mp4.replace(moov, 4, be32(0xFFFFFFF0u));
  return mp4;
}

// A FLAC file with a 50 MB picture block, written to disk in pieces. The
// block's 24-bit length cannot hold 50 MB: `honestLength` gives the length
// the picture claims inside a block of the largest size, else the length
// wrapped as a careless writer would store it.
bool writeFlacWithHugePicture(const QString& path, bool honestLength) {
  const QByteArray flac = testsupport::readFile(fixtureOf(formats()[4]));
  if (!flac.startsWith("fLaC")) return false;
  const quint32 pictureSize = 50u * 1024 * 1024;
  QByteArray head = be32(3) + be32(10) + "image/jpeg" + be32(0) + be32(500) + be32(500) + be32(24) +
                    be32(0) + be32(pictureSize);
  const quint32 blockLength = head.size() + pictureSize;
  const quint32 stored = honestLength ? 0xFFFFFFu : (blockLength & 0xFFFFFFu);
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  // "fLaC", then STREAMINFO (not last), then the picture, then the rest.
  const int streamInfoEnd = 4 + 4 + 34;
  QByteArray start = flac.left(streamInfoEnd);
  start[4] = char(quint8(start[4]) & 0x7F);
  out.write(start);
  out.write(QByteArray(1, char(6)) + be32(stored).mid(1));
  out.write(head);
  QByteArray chunk(1 << 20, '\xAB');
  chunk[0] = char(0xFF);
  chunk[1] = char(0xD8);
  for (quint32 written = 0; written < pictureSize; written += chunk.size()) {
    if (out.write(chunk) != chunk.size()) return false;
    chunk[0] = chunk[1] = '\xAB';
  }
  out.write(flac.mid(streamInfoEnd));
  return out.flush();
}

// A file of the format case whose title is bytes that are not UTF-8.
bool withBrokenTitle(int formatCase, const QString& path) {
  if (!QFile::copy(fixtureOf(formats()[formatCase]), path)) return false;
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  AudioMediaMetaData record;
  record.title = QStringLiteral("TITLEMARK");
  if (!MediaMetaManager::saveFileMetaData(path, record)) return false;
  QByteArray all = testsupport::readFile(path);
  const int at = all.indexOf("TITLEMARK");
  if (at < 0) return false;
  all.replace(at, 9, QByteArray("\xFF\xC3\x28\xA0\xE2\x28\xA1\xF0\x80", 9));
  return testsupport::writeFile(path, all);
}

long peakRssKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct HostileCase {
  const char* name;
  const char* fileName;
  std::function<bool(const QString& path)> make;
  bool mayLoad;  // a reading is acceptable (the damage is past the tags)
};

}  // namespace

TEST(HostileInput, ErrorCodeAndNoCrash) {
  const QString mp3 = fixtureOf(formats()[0]);
  const QList<HostileCase> cases = {
      {"mp3 cut in its tag", "cut.mp3",
       [&](const QString& path) {
         // A tag with a cover, cut in the middle of the picture.
         QFile::copy(mp3, path);
         QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         auto r = MediaMetaManager::readFileMetaData(path);
         r->artworkPath = coverFixture("png");
         if (!MediaMetaManager::saveFileMetaData(path, *r)) return false;
         const QByteArray all = testsupport::readFile(path);
         return testsupport::writeFile(path, all.left(all.indexOf("APIC") + 40));
       },
       false},
      {"mp3 cut in its frames", "cut-frames.mp3",
       [&](const QString& path) {
         const QByteArray all = testsupport::readFile(mp3);
         return testsupport::writeFile(path, all.left(all.size() * 2 / 3));
       },
       true},
      {"mp3 of garbage", "noise.mp3",
       [](const QString& path) { return testsupport::writeFile(path, QByteArray(4096, '\x13')); },
       false},
      {"mp4 with a huge atom", "huge.mp4",
       [](const QString& path) { return testsupport::writeFile(path, mp4WithHugeAtom(false)); },
       false},
      {"mp4 with a huge 64-bit atom", "huge64.mp4",
       [](const QString& path) { return testsupport::writeFile(path, mp4WithHugeAtom(true)); },
       false},
      {"flac with a 50 MB picture, wrapped length", "picture.flac",
       [](const QString& path) { return writeFlacWithHugePicture(path, false); }, false},
      {"flac with a 50 MB picture in a full block", "picture2.flac",
       [](const QString& path) { return writeFlacWithHugePicture(path, true); }, false},
      {"id3 with broken encodings", "broken.mp3",
       [](const QString& path) { return testsupport::writeFile(path, brokenEncodings()); }, true},
      {"mp4 title in broken UTF-8", "broken.m4a",
       [](const QString& path) { return withBrokenTitle(1, path); }, true},
      {"vorbis comment in broken UTF-8", "broken.flac",
       [](const QString& path) { return withBrokenTitle(4, path); }, true},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(c.fileName));
    ASSERT_TRUE(c.make(path));
    const QByteArray before =
        QFileInfo(path).size() < (1 << 24) ? testsupport::readFile(path) : QByteArray();

    const long rssBefore = peakRssKb();
    auto item = MediaMetaManager::share().loadMediaItem(path);
    RecordingDelegate delegate;
    const QString end = runToEnd(item, delegate, false);
    // Nothing near the claimed sizes was allocated.
    EXPECT_LT(peakRssKb() - rssBefore, 30 * 1024);
    if (!c.mayLoad) {
      EXPECT_EQ(end, QStringLiteral("failed 2"));
      // Saving is refused too, and the file stays as it was.
      VideoMediaMetaData record;
      record.title = QStringLiteral("x");
      MediaFileError error;
      EXPECT_FALSE(MediaMetaManager::saveFileMetaData(path, record, &error));
      EXPECT_EQ(error.code, 2);
      if (!before.isEmpty()) {
        EXPECT_EQ(testsupport::readFile(path), before);
      }
    } else {
      ASSERT_EQ(end, QStringLiteral("loaded"));
      // The record is usable: a new title is saved and read back.
      item->metaData()->title = QStringLiteral("Mended");
      ASSERT_EQ(runToEnd(item, delegate, true), QStringLiteral("saved"))
          << qPrintable(delegate.error.message);
      EXPECT_EQ(MediaMetaManager::readFileMetaData(path)->title, QStringLiteral("Mended"));
    }
    MediaMetaManager::share().removeMediaItem(item);
  }
}

namespace {

// Copies the M4V fixture to `path` with `people` as its people list (the
// iTunes item a movie's cast, directors and screenwriters are kept in).
bool m4vWithPeople(const QString& path, const QString& people) {
  QFile::remove(path);
  if (!QFile::copy(fixtureOf(formats()[3]), path)) return false;
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  TagLib::MP4::File file(QFile::encodeName(path).constData());
  if (!file.isValid() || !file.tag()) return false;
  const QByteArray utf8 = people.toUtf8();
  file.tag()->setItem("----:com.apple.iTunes:iTunMOVI",
                      TagLib::StringList(TagLib::String(utf8.constData(), TagLib::String::UTF8)));
  return file.save();
}

}  // namespace

// The people list inside a movie comes from whoever made the file: one
// shaped to make the reader slow, or to swell a name with entities into
// millions of characters, gives no people, in time; the list as the
// standard tools write it is read as before.
TEST(HostileInput, PeopleListsAreRefusedInTime) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("people.m4v"));
  const QByteArray ann =
      "<dict><key>cast</key><array><dict><key>name</key><string>Ann</string></dict>";

  QList<testsupport::HostileXml> docs = testsupport::hostileXmlDocuments("plist", ann);
  // Ten thousand references to a 4,000-character entity: 34 KB that make
  // one name of 40 million characters.
  QByteArray swell = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY e \"" +
                     QByteArray(4000, 'x') + "\">]>\n<plist>" + ann +
                     "<dict><key>name</key><string>";
  for (int i = 0; i < 10000; ++i) swell += "&e;";
  docs.append({QStringLiteral("entities into one name"),
               swell + "</string></dict></array></dict></plist>"});
  for (const auto& doc : docs) {
    SCOPED_TRACE(doc.label.toStdString());
    QStringDecoder decode(doc.data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16
                                                          : QStringDecoder::Utf8);
    ASSERT_TRUE(m4vWithPeople(path, decode(doc.data)));
    MediaMetaDataPtr record;
    const qint64 ms =
        testsupport::processorMs([&] { record = MediaMetaManager::readFileMetaData(path); });
    const auto video = std::dynamic_pointer_cast<VideoMediaMetaData>(record);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->actors, QStringList());
    EXPECT_EQ(video->directors, QStringList());
    EXPECT_LE(ms, testsupport::hostileXmlBudgetMs());
  }

  ASSERT_TRUE(m4vWithPeople(
      path, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                           "\"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
                           "version=\"1.0\">\n") +
                QString::fromUtf8(ann) +
                QStringLiteral("<dict><key>name</key><string>Bo &amp; Chlo\u00e9</string></dict>"
                               "</array><key>directors</key><array><dict><key>name</key>"
                               "<string>Dee</string></dict></array></dict></plist>\n")));
  const auto video =
      std::dynamic_pointer_cast<VideoMediaMetaData>(MediaMetaManager::readFileMetaData(path));
  ASSERT_TRUE(video);
  EXPECT_EQ(video->actors,
            (QStringList{QStringLiteral("Ann"), QString::fromUtf8("Bo & Chlo\u00e9")}));
  EXPECT_EQ(video->directors, QStringList{QStringLiteral("Dee")});
}
