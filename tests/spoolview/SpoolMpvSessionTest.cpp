#include "MediaFixtures.h"
#include "SpoolDVDSource.h"
#include "SpoolLibraries.h"
#include "SpoolMpvSession.h"
#include "SpoolRenderView.h"
#include "SpoolSwRenderer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace testsupport;

namespace {

// Serves bytes from memory, counting what the core asks of it.
class MemorySource : public SpoolStreamSource {
 public:
  MemorySource(QByteArray data, std::atomic<int>* reads) : data_(std::move(data)), reads_(reads) {}
  qint64 read(char* out, qint64 maxSize) override {
    ++*reads_;
    const qint64 n = qMin(maxSize, qint64(data_.size()) - pos_);
    memcpy(out, data_.constData() + pos_, size_t(n));
    pos_ += n;
    return n;
  }
  qint64 seek(qint64 offset) override {
    if (offset < 0 || offset > data_.size()) return -1;
    return pos_ = offset;
  }
  qint64 size() override { return data_.size(); }

 private:
  QByteArray data_;
  qint64 pos_ = 0;
  std::atomic<int>* reads_;
};

}  // namespace

TEST(SpoolMpvSession, PlaysFromAPrivateProtocolAndAnswersById) {
  SpoolMpvSession session;
  ASSERT_TRUE(session.initialize(SpoolMpvOptions{}));
  ASSERT_NE(session.renderer(), nullptr);
  const QByteArray bytes = readFile(fixtureMp4());
  ASSERT_FALSE(bytes.isEmpty());
  std::atomic<int> reads{0};
  QStringList asked;
  ASSERT_TRUE(session.addStreamProtocol(QStringLiteral("memtest"), [&](const QString& uri) -> std::unique_ptr<SpoolStreamSource> {
    asked << uri;  // on a thread of the core; read after the file is loaded
    if (!uri.endsWith(QLatin1String("/clip"))) return nullptr;
    return std::make_unique<MemorySource>(bytes, &reads);
  }));

  QSignalSpy loaded(&session, &SpoolMpvSession::fileLoaded);
  QSignalSpy ended(&session, &SpoolMpvSession::fileEnded);
  QSignalSpy changed(&session, &SpoolMpvSession::propertyChanged);
  QSignalSpy replies(&session, &SpoolMpvSession::propertyReplied);
  session.observe(QStringLiteral("pause"));
  ASSERT_NE(session.loadFile(QStringLiteral("memtest://x/clip")), 0u);
  ASSERT_TRUE(waitFor([&] { return loaded.count() > 0; }, 15000));
  EXPECT_EQ(asked, QStringList{"memtest://x/clip"});
  EXPECT_GT(reads.load(), 0);
  EXPECT_NEAR(session.propertyDouble(QStringLiteral("duration")), 2.0, 0.1);
  // The new file waits paused.
  EXPECT_EQ(session.property(QStringLiteral("pause")).toBool(), true);

  const quint64 id = session.propertyAsync(QStringLiteral("width"));
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(waitFor([&] { return replies.count() > 0; }, 5000));
  EXPECT_EQ(replies.last().at(0).toULongLong(), id);
  EXPECT_EQ(replies.last().at(1).toInt(), 0);
  EXPECT_EQ(replies.last().at(2).toLongLong(), 320);

  // Observed changes come as plain values.
  changed.clear();
  ASSERT_TRUE(session.setProperty(QStringLiteral("pause"), false));
  ASSERT_TRUE(waitFor([&] {
    for (const auto& c : changed)
      if (c.at(0).toString() == "pause" && c.at(1).typeId() == QMetaType::Bool && !c.at(1).toBool()) return true;
    return false;
  }, 5000));

  // An address the opener refuses fails the load, reported as an error end.
  ASSERT_NE(session.loadFile(QStringLiteral("memtest://x/other")), 0u);
  ASSERT_TRUE(waitFor([&] {
    for (const auto& e : ended)
      if (e.at(0).toInt() == SpoolMpvSession::kEndError) return true;
    return false;
  }, 15000));
  EXPECT_FALSE(SpoolMpvSession::errorText(ended.last().at(1).toInt()).isEmpty());

  // Commands: a wrong one fails at once with a code, async ones answer by id.
  EXPECT_LT(session.command({QStringLiteral("no-such-command")}), 0);
  QSignalSpy commandReplies(&session, &SpoolMpvSession::commandReplied);
  const quint64 bad = session.commandAsync({QStringLiteral("seek"), QStringLiteral("not-a-number")});
  if (bad) {
    ASSERT_TRUE(waitFor([&] { return commandReplies.count() > 0; }, 5000));
    EXPECT_EQ(commandReplies.last().at(0).toULongLong(), bad);
    EXPECT_LT(commandReplies.last().at(1).toInt(), 0);
  }
}

// A change the core undoes before it reports (a frame step's own pause and
// play, here two settings in a row) may go unseen by observe(), never by
// observeChanges(): the report comes without a value, the property is read.
TEST(SpoolMpvSession, ObservedChangesAreReportedEvenWhenUndone) {
  SpoolMpvSession session;
  ASSERT_TRUE(session.initialize(SpoolMpvOptions{}));
  QSignalSpy changed(&session, &SpoolMpvSession::propertyChanged);
  session.observeChanges(QStringLiteral("pause"));
  ASSERT_TRUE(waitFor([&] { return changed.count() > 0; }, 5000)) << "the first report";
  EXPECT_EQ(changed.first().at(0).toString(), QStringLiteral("pause"));
  EXPECT_FALSE(changed.first().at(1).isValid());
  ASSERT_EQ(session.property(QStringLiteral("pause")).toBool(), true);
  changed.clear();
  ASSERT_TRUE(session.setProperty(QStringLiteral("pause"), false));
  ASSERT_TRUE(session.setProperty(QStringLiteral("pause"), true));
  ASSERT_TRUE(waitFor([&] { return changed.count() > 0; }, 5000));
  EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("pause"));
  EXPECT_FALSE(changed.last().at(1).isValid());
  EXPECT_EQ(session.property(QStringLiteral("pause")).toBool(), true);
}

// Per-file options go to the core in the form of the library in the process
// (libmpv 0.38 put the playlist index before them): a load from a place
// opens there, and options the core cannot read are refused with its code.
TEST(SpoolMpvSession, LoadsWithPerFileOptionsInTheRunningLibrarysForm) {
  SpoolMpvSession session;
  SpoolMpvOptions options;
  options.video = false;
  ASSERT_TRUE(session.initialize(options));
  ASSERT_GE(SpoolMpvSession::clientApiVersion(), MPV_MAKE_VERSION(2, 0));
  QSignalSpy restarted(&session, &SpoolMpvSession::playbackRestarted);
  QSignalSpy ended(&session, &SpoolMpvSession::fileEnded);
  int error = 1;
  ASSERT_NE(session.loadFile(fixtureMp4(), QStringLiteral("start=1.5"), &error), 0u)
      << SpoolMpvSession::errorText(error).toStdString();
  EXPECT_EQ(error, 0);
  ASSERT_TRUE(waitFor([&] { return restarted.count() > 0 || ended.count() > 0; }, 15000));
  ASSERT_EQ(ended.count(), 0);
  EXPECT_NEAR(session.propertyDouble(QStringLiteral("time-pos"), -1), 1.5, 0.1);

  error = 0;
  EXPECT_EQ(session.loadFile(fixtureMp4(), QStringLiteral("no-value"), &error), 0u);
  EXPECT_EQ(error, MPV_ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SpoolMpvSession::errorText(error).isEmpty());
}

// None of the library's built-in scripts runs in a player core, also those
// that newer libraries bring (each turned off by an option "load-<name>").
TEST(SpoolMpvSession, RunsNoBuiltInScripts) {
  SpoolMpvSession session;
  ASSERT_TRUE(session.initialize(SpoolMpvOptions{}));
  const QStringList names = session.property(QStringLiteral("options")).toStringList();
  ASSERT_TRUE(names.contains(QStringLiteral("load-scripts")));
  QStringList scripts{QStringLiteral("osc"), QStringLiteral("ytdl")};
  for (const QString& name : names)
    if (name.startsWith(QLatin1String("load-")) && name != QLatin1String("load-unsafe-playlists"))
      scripts << name;
  for (const QString& name : scripts) {
    const QVariant value = session.property(name);
    EXPECT_TRUE(value.typeId() == QMetaType::Bool ? !value.toBool() : value.toString() == "no")
        << name.toStdString() << " = " << value.toString().toStdString();
  }
}

TEST(SpoolMpvSession, SoundOnlyCoreHasNoRenderer) {
  SpoolMpvSession session;
  SpoolMpvOptions options;
  options.video = false;
  ASSERT_TRUE(session.initialize(options));
  EXPECT_EQ(session.renderer(), nullptr);
  // Calls before initialisation, or on no core, fail without harm.
  SpoolMpvSession idle;
  EXPECT_FALSE(idle.isValid());
  EXPECT_EQ(idle.renderer(), nullptr);
  EXPECT_EQ(idle.loadFile(QStringLiteral("/nothing")), 0u);
  EXPECT_FALSE(idle.property(QStringLiteral("pause")).isValid());
  EXPECT_LT(idle.command({QStringLiteral("stop")}), 0);
}

TEST(SpoolMpvSession, DestroyedWhilePlayingEmitsNothingMore) {
  // Destroyed with events still queued and the render thread busy.
  for (int i = 0; i < 3; ++i) {
    auto* session = new SpoolMpvSession;
    ASSERT_TRUE(session->initialize(SpoolMpvOptions{}));
    SpoolRenderView view;
    view.resize(160, 120);
    view.show();
    view.setRenderer(session->renderer());
    int emitted = 0;
    QObject::connect(session, &SpoolMpvSession::propertyChanged, [&] { ++emitted; });
    session->observe(QStringLiteral("time-pos"));
    session->setProperty(QStringLiteral("pause"), false);
    session->loadFile(fixtureMp4());
    ASSERT_TRUE(waitFor([&] { return session->renderer()->frameCount() > quint64(2 + i); }, 15000));
    delete session;
    const int after = emitted;
    QTest::qWait(200);
    EXPECT_EQ(emitted, after);
    EXPECT_EQ(view.renderer(), nullptr);
    view.repaint();  // paints black without its renderer
  }
}

TEST(SpoolSwRenderer, DrawsAtTheViewsSizeAndReachesMarkers) {
  SpoolMpvSession session;
  ASSERT_TRUE(session.initialize(SpoolMpvOptions{}));
  SpoolSwRenderer* renderer = session.renderer();
  ASSERT_NE(renderer, nullptr);
  SpoolRenderView view;
  view.resize(200, 150);
  view.show();
  view.setRenderer(renderer);
  EXPECT_EQ(renderer->targetSize(), view.deviceSize());
  session.loadFile(fixtureMp4());
  ASSERT_TRUE(waitFor([&] { return renderer->frameCount() > 0; }, 15000));
  EXPECT_EQ(renderer->currentImage().size(), view.deviceSize());
  EXPECT_EQ(renderer->currentImage().format(), QImage::Format_RGB32);
  // Opaque as the format promises: drawn onto a surface with alpha the
  // picture is seen, not a transparent hole.
  {
    const QImage image = renderer->currentImage();
    int transparent = 0;
    for (int y = 0; y < image.height(); y += 7)
      for (int x = 0; x < image.width(); x += 7)
        transparent += qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]) != 255;
    EXPECT_EQ(transparent, 0);
  }

  // A marker asked for while paused is reached with a redrawn image, here at
  // the new size.
  QSignalSpy markers(renderer, &SpoolSwRenderer::markerReached);
  view.resize(100, 60);
  renderer->requestMarker(42);
  ASSERT_TRUE(waitFor([&] { return markers.count() > 0; }, 5000));
  EXPECT_EQ(markers.first().at(0).toULongLong(), 42u);
  EXPECT_EQ(renderer->currentImage().size(), view.deviceSize());

  // Absurd sizes are bounded; empty ones keep the last.
  renderer->setTargetSize(QSize(100000, 10));
  EXPECT_EQ(renderer->targetSize(), QSize(8192, 10));
  renderer->setTargetSize(QSize());
  EXPECT_EQ(renderer->targetSize(), QSize(8192, 10));
  renderer->clear();
  EXPECT_TRUE(renderer->currentImage().isNull());
}

TEST(SpoolDVDSource, AddressesCarryAnyPath) {
  for (const QString& path : {QStringLiteral("/media/dvd"), QStringLiteral("/tmp/a b/My:Movie%20 #1/é.iso"),
                              QStringLiteral("/x/y/")}) {
    const QString url = SpoolDVDSource::url(path, 7);
    EXPECT_TRUE(url.startsWith(QLatin1String("spoolview-dvd://7/")));
    QString back;
    int title = 0;
    ASSERT_TRUE(SpoolDVDSource::parseUrl(url, &back, &title)) << url.toStdString();
    EXPECT_EQ(back, path);
    EXPECT_EQ(title, 7);
  }
  for (const QString& bad : {QStringLiteral("file:///x"), QStringLiteral("spoolview-dvd://0/x"),
                             QStringLiteral("spoolview-dvd://1/"), QStringLiteral("spoolview-dvd://a/x"),
                             QStringLiteral("spoolview-dvd://3")})
    EXPECT_FALSE(SpoolDVDSource::parseUrl(bad, nullptr, nullptr)) << bad.toStdString();
  QString error;
  EXPECT_EQ(SpoolDVDSource::open(SpoolDVDSource::url(QStringLiteral("/no/such/dvd"), 1), &error), nullptr);
  EXPECT_FALSE(error.isEmpty());

  // A real title reads as an MPEG program stream and seeks by bytes.
  auto source = SpoolDVDSource::open(SpoolDVDSource::url(fixtureDvdFolder(), 1), &error);
  ASSERT_NE(source, nullptr) << error.toStdString();
  EXPECT_GT(source->size(), 100000);
  char head[4] = {};
  ASSERT_EQ(source->read(head, 4), 4);
  EXPECT_EQ(QByteArray(head, 4), QByteArray("\x00\x00\x01\xBA", 4));
  EXPECT_EQ(source->seek(2048), 2048);
  EXPECT_EQ(source->seek(source->size() + 1), -1);
}
