// The address of a media file: the engine asks the server what it is and
// downloads it as it is, without the page analyser; web pages, and anything
// the server's answer leaves in doubt, still go to yt-dlp. Servers that
// answer badly end the task in time with an error that says so.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <atomic>
#include <thread>

#include "EngineTestSupport.h"
#include "LoopbackHttpServer.h"
#include "VDHeadProbe.h"
#include "VideoSite.h"

using namespace enginetest;
using testsupport::MediaResource;
using testsupport::VideoSite;

namespace {

// A yt-dlp that notes each of its runs (its arguments, one line) and then
// is the real one.
struct RecordingYtDlp {
  // Runs before a test makes its Engine: the proxy variables go first, then the wrapper script is
  // written and made executable. A test has to check ok before it relies on path or on the log.
  RecordingYtDlp() {
    // No proxy of the machine's: the engine asks the server itself.
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      // The guard is made before the variable is unset and kept in a member, so it lives as long
      // as this object and not just for one turn of the loop.
      proxies.push_back(std::make_unique<testsupport::EnvGuard>(name));
      qunsetenv(name);
    }
    // Empty when no yt-dlp is found in PATH; ok then stays false.
    const QString real = QStandardPaths::findExecutable(QStringLiteral("yt-dlp"));
    path = testsupport::homeDir() + QStringLiteral("/recording-yt-dlp");
    log = testsupport::homeDir() + QStringLiteral("/yt-dlp-runs.log");
    // The script appends to the log, so lines left by an earlier test in the same home directory
    // would count as runs of this one.
    QFile::remove(log);
    // The chain stops at the first failure, so without a real yt-dlp no script is written. In the
    // script "$*" joins the arguments into one log line, while "$@" hands them on one by one, so
    // an argument with spaces stays whole. The exec puts the real program in the shell's place,
    // and the caller gets its output and exit status directly.
    ok = !real.isEmpty() &&
         testsupport::writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log.toUtf8() +
                                          "'\nexec '" + real.toUtf8() + "' \"$@\"\n") &&
         QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The runs that analysed the address (not a version check).
  QStringList runsFor(const QString& url) const {
    QStringList out;
    // A run counts when its line holds both -J, the option that prints what yt-dlp found as JSON,
    // and the address. The match is a plain substring, so a path such as /dl/film.mp4 finds the
    // run as well as a full URL does.
    for (const QString& line : QString::fromUtf8(testsupport::readFile(log)).split('\n'))
      if (line.contains(QLatin1String("-J")) && line.contains(url)) out << line;
    return out;
  }
  // The analysing runs whatever their address: tests use it to show that there were none, and as
  // the text of a failed check.
  QStringList analyses() const {
    QStringList out;
    for (const QString& line : QString::fromUtf8(testsupport::readFile(log)).split('\n'))
      if (line.contains(QLatin1String("-J"))) out << line;
    return out;
  }
  std::vector<std::unique_ptr<testsupport::EnvGuard>> proxies;
  QString path, log;
  bool ok = false;
};

// True once every task has finished, failed or failed in analysis, false when ms run out first. A
// paused or cancelled task does not count as ended and runs into the timeout. Which end a task
// came to is left for the caller to check.
bool waitDone(const QList<OVMediaDownloadTaskPtr>& tasks, int ms = 60000) {
  return testsupport::waitFor(
      [&] {
        for (const auto& t : tasks) {
          const int s = t->downloadStatus();
          if (s != OVMediaDownloadTask::kStateFinished && s != OVMediaDownloadTask::kStateFailed &&
              s != OVMediaDownloadTask::kStateAnalysisFailed)
            return false;
        }
        return true;
      },
      ms);
}

QString describe(const OVMediaDownloadTaskPtr& t) {
  return QStringLiteral("state %1: %2").arg(t->downloadStatus()).arg(t->lastError().message);
}

// A server that answers every request with a status line, a media type and
// then header lines without end, until it is destroyed.
class EndlessHeadersServer {
 public:
  // The zeroed address asks for port 0, so the system picks a free port and getsockname tells
  // which. When a step fails, the constructor returns before the thread starts: port_ stays 0 and
  // the destructor has no thread to join.
  EndlessHeadersServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      // Each connection gets a thread of its own, so a client that is still being fed does not
      // keep the next one waiting. The loop ends when accept fails, which the destructor brings
      // about by shutting the socket down.
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        // Only the accepting thread adds to clients_, and the destructor walks the vector after
        // joining that thread, so no lock is needed.
        clients_.emplace_back([this, c] {
          // The request is read once and not looked at: HEAD or GET, any path, the answer is the
          // same.
          char request[4096];
          (void)::recv(c, request, sizeof request, 0);
          QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n";
          // A line of about a kilobyte every 2 ms, and never the blank line that ends the headers.
          // Data keeps coming, so a client that gives up only after a silence would wait for ever.
          // The loop ends with stop_ or when the client has closed the connection.
          for (int i = 0; !stop_; ++i) {
            out += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(1000, 'a') + "\r\n";
            // MSG_NOSIGNAL makes a write to a closed connection return an error; without it a
            // SIGPIPE would end the whole test program.
            if (::send(c, out.constData(), size_t(out.size()), MSG_NOSIGNAL) < 0) break;
            out.clear();
            ::usleep(2000);
          }
          ::close(c);
        });
      }
    });
  }
  // The order counts: stop_ ends the sending loops, the shutdown wakes the blocked accept, and the
  // accepting thread is joined before the clients, for until then it may still add one.
  ~EndlessHeadersServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : clients_) t.join();
  }
  // The path has to start with a slash, as it is put right behind the port.
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
  }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
  // Set by the thread that destroys the server and read by the client threads, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> clients_;
};

}  // namespace

// Checks the decision by itself, without a server or an engine: a media type and a file name go
// in; the verdict, the extension and whether it is sound come out.
TEST(MediaFileAddress, ServerTypeAndNameDecideWhatIsAMediaFile) {
  struct Case {
    const char* type;
    const char* name;
    bool media;
    const char* ext;
    bool audio;
  };
  // In these rows an extension in the name wins over the type: video/mp4 with movie.m4v gives m4v.
  // Without one the type supplies it: audio/mpeg with song gives mp3. An empty type or
  // application/octet-stream leaves the verdict to the name, so film.mkv is media and download is
  // not. A text type outweighs a name like clip.mp4.
  const Case cases[] = {
      {"video/mp4", "clip.mp4", true, "mp4", false},
      {"video/webm", "watch", true, "webm", false},
      {"audio/mpeg", "song", true, "mp3", true},
      {"audio/mp4", "talk.m4a", true, "m4a", true},
      {"application/octet-stream", "film.mkv", true, "mkv", false},
      {"", "film.mov", true, "mov", false},
      {"video/mp4", "movie.m4v", true, "m4v", false},
      // Pages, playlists, manifests, other files, and doubt: the page analyser.
      {"text/html", "clip.mp4", false, "", false},
      {"text/plain", "clip.mp4", false, "", false},
      {"application/octet-stream", "setup.exe", false, "", false},
      {"application/octet-stream", "download", false, "", false},
      {"application/vnd.apple.mpegurl", "index.m3u8", false, "", false},
      {"audio/x-mpegurl", "radio.m3u", false, "", false},
      {"application/dash+xml", "clip.mpd", false, "", false},
      {"image/jpeg", "poster.jpg", false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.name);
    QString ext;
    bool audio = false;
    EXPECT_EQ(VDHeadProbe::isMediaFile(c.type, c.name, &ext, &audio), c.media);
    // ext and audio mean nothing in the rows that are not media, so they are not compared there.
    if (!c.media) continue;
    EXPECT_EQ(ext, c.ext);
    EXPECT_EQ(audio, c.audio);
  }
  EXPECT_EQ(VDHeadProbe::fileNameOfDisposition("attachment; filename=\"My Film.mp4\""),
            "My Film.mp4");
  // With both forms present filename* wins, though it comes second. Its value is percent-encoded
  // UTF-8: %C3%89 stands for two bytes that make one letter, and %20 is a space.
  EXPECT_EQ(VDHeadProbe::fileNameOfDisposition(
                "attachment; filename=\"x.mp4\"; filename*=UTF-8''%C3%89t%C3%A9%20ici.webm"),
            QString::fromUtf8("\xC3\x89t\xC3\xA9 ici.webm"));
  // A name never carries a folder.
  EXPECT_EQ(VDHeadProbe::fileNameOfDisposition("attachment; filename=\"../../etc/evil.mp4\""),
            "evil.mp4");
  // A disposition without a file name gives an empty string and no made-up name.
  EXPECT_EQ(VDHeadProbe::fileNameOfDisposition("inline"), "");
}

// Three addresses of media files and two of pages go through one engine side by side; the log of
// yt-dlp then tells which way each of them took.
TEST(MediaFileAddress, IsDownloadedWithoutThePageAnalyserAndPagesStillUseIt) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  RecordingYtDlp ytdlp;
  ASSERT_TRUE(ytdlp.ok);
  const QByteArray clip = site.bytes("/media/clip240.mp4");
  // The same clip as a binary download: its name says what it is.
  MediaResource named;
  named.body = clip;
  named.contentType = "application/octet-stream";
  site.server().addResource("/dl/film.mp4", named);
  // A page at an address that ends like a media file.
  site.page("/watch/fake.mp4", "Fake Clip", "/media/clip360.mp4", 360);
  // A server that refuses HEAD, ignores ranges and names its file in the
  // answer only.
  testsupport::LoopbackHttpServer noHead([&](const testsupport::HttpRequest& r) {
    // The method alone decides: HEAD gets a 405, any other request the whole clip, even one for a
    // single byte. The type and the name can thus be learned only from the headers of a GET. The
    // handler refers to clip, which has to outlive the server.
    testsupport::HttpResponse resp;
    if (r.method == "HEAD") {
      resp.status = 405;
      resp.reason = "Method Not Allowed";
      return resp;
    }
    resp.headers.insert("Content-Type", "application/octet-stream");
    resp.headers.insert("Content-Disposition", "attachment; filename=\"Held Film.mp4\"");
    resp.body = clip;
    return resp;
  });

  // Declared after the servers and the recorder, so it is destroyed before them. Five tasks are
  // allowed at once, so none of the five has to wait for a slot.
  Engine engine(QStringLiteral("media-file"), true,
                {{"download-ytdlp", ytdlp.path}, {"download-max-tasks", 5}});
  const QString directUrl = site.url("/media/clip240.mp4");
  auto direct = engine.dispatcher->addMediaDownloadTask(directUrl, {{"Contents", 2}});
  auto binary =
      engine.dispatcher->addMediaDownloadTask(site.url("/dl/film.mp4"), {{"Contents", 2}});
  // Neither download nor ?id=3 gives an extension, so the name can come only from the
  // Content-Disposition header.
  auto refused = engine.dispatcher->addMediaDownloadTask(
      noHead.url("/files/download").toString() + "?id=3", {{"Contents", 2}});
  auto page = engine.dispatcher->addMediaDownloadTask(site.url("/watch/clip.html"),
                                                      {{"Contents", 2}, {"Quality", 240}});
  auto fake =
      engine.dispatcher->addMediaDownloadTask(site.url("/watch/fake.mp4"), {{"Contents", 2}});
  ASSERT_TRUE(direct && binary && refused && page && fake);
  ASSERT_TRUE(waitDone({direct, binary, refused, page, fake}));
  // Stops the test at a task that did not finish, since the checks below read its target file.
  for (const auto& t : {direct, binary, refused, page, fake})
    ASSERT_EQ(t->downloadStatus(), OVMediaDownloadTask::kStateFinished)
        << t->pageUrl().toStdString() << ": " << describe(t).toStdString();

  // The media files came as they are, named after the file, and yt-dlp never
  // ran for them.
  EXPECT_EQ(testsupport::readFile(direct->targetFileName()), clip);
  EXPECT_EQ(direct->targetFileName(), engine.downloads + "/clip240.mp4");
  // The title is the file's name without its extension.
  EXPECT_EQ(direct->mediaTitle(), "clip240");
  EXPECT_EQ(direct->mediaSize(), clip.size());
  EXPECT_TRUE(ytdlp.runsFor(directUrl).isEmpty()) << ytdlp.analyses().join('\n').toStdString();
  EXPECT_EQ(testsupport::readFile(binary->targetFileName()), clip);
  EXPECT_EQ(binary->targetFileName(), engine.downloads + "/film.mp4");
  EXPECT_TRUE(ytdlp.runsFor(QStringLiteral("/dl/film.mp4")).isEmpty());
  EXPECT_EQ(testsupport::readFile(refused->targetFileName()), clip);
  EXPECT_EQ(refused->targetFileName(), engine.downloads + "/Held Film.mp4");
  EXPECT_TRUE(ytdlp.runsFor(QStringLiteral("/files/download")).isEmpty());
  // The server was asked once with HEAD, and the one that refused it with a
  // GET of the first byte.
  const auto heads = site.server().requestsFor("/media/clip240.mp4");
  // Checked before first(), which must not be called on an empty list.
  ASSERT_FALSE(heads.isEmpty());
  EXPECT_EQ(heads.first().method, "HEAD");
  const QList<testsupport::HttpRequest> asked = noHead.requests();
  // The refused HEAD, the GET of the first byte and at least one GET that fetches the file.
  ASSERT_GE(asked.size(), 3);
  EXPECT_EQ(asked[0].method, "HEAD");
  EXPECT_EQ(asked[1].method, "GET");
  EXPECT_EQ(asked[1].headers.value("range"), "bytes=0-0");

  // Pages, and a page at a media-like address, are analysed by yt-dlp as before.
  EXPECT_EQ(ytdlp.runsFor(site.url("/watch/clip.html")).size(), 1)
      << ytdlp.analyses().join('\n').toStdString();
  EXPECT_EQ(page->mediaTitle(), "Test Clip");
  // Quality 240 was asked for, and the file is the 240 clip.
  EXPECT_EQ(testsupport::readFile(page->targetFileName()), clip);
  EXPECT_EQ(ytdlp.runsFor(site.url("/watch/fake.mp4")).size(), 1);
  EXPECT_EQ(fake->mediaTitle(), "Fake Clip");
  // The clip that the page points at, and not the page's own text saved under the name fake.mp4.
  EXPECT_EQ(testsupport::readFile(fake->targetFileName()), site.bytes("/media/clip360.mp4"));
}

TEST(MediaFileAddress, OptionsWindowAndSoundOnlyStillKnowTheStreams) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  RecordingYtDlp ytdlp;
  ASSERT_TRUE(ytdlp.ok);
  Engine engine(QStringLiteral("media-file-streams"), true, {{"download-ytdlp", ytdlp.path}});
  const QString url = site.url("/media/clip240.mp4");
  // The options window's analysis: the quality, duration and size of the file.
  Recorder window;
  auto sniffer = engine.dispatcher->addMediaSnifferTask(url, "firefox", {&window});
  window.seen << sniffer;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        // Either report ends the wait, so a failed analysis shows at once and not after 30
        // seconds.
        return window.heard(sniffer, "SniffingCompleted") ||
               window.heard(sniffer, "SniffingFailed");
      },
      30000));
  const OVMediaSniffingResultPtr r = sniffer->sniffingResult();
  // The result is used through the pointer from here on, so a missing one stops the test with the
  // task's error.
  ASSERT_TRUE(r) << describe(sniffer).toStdString();
  EXPECT_EQ(r->mediaTitle(), "clip240");
  EXPECT_EQ(r->duration(), 2);
  ASSERT_EQ(r->candidateMedias().size(), 1);
  EXPECT_EQ(r->candidateMedias()[0]->mediaQuality(), 240u);
  EXPECT_EQ(r->candidateMedias()[0]->fileSize(), site.bytes("/media/clip240.mp4").size());
  EXPECT_EQ(r->candidateMedias()[0]->mediaFormat(), 0x6d703420u);  // 'mp4 '

  // Sound only from a video file: its sound, taken out.
  auto sound = engine.dispatcher->addMediaDownloadTask(url, {{"Contents", 4}});
  ASSERT_TRUE(waitDone({sound}));
  ASSERT_EQ(sound->downloadStatus(), OVMediaDownloadTask::kStateFinished)
      << describe(sound).toStdString();
  EXPECT_TRUE(sound->targetFileName().endsWith(".m4a")) << sound->targetFileName().toStdString();
  // The extension alone would not show that the video is gone, so the streams in the file are
  // looked at.
  EXPECT_EQ(streamsOf(sound->targetFileName()), QStringList({"audio"}));
  EXPECT_TRUE(ytdlp.analyses().isEmpty()) << ytdlp.analyses().join('\n').toStdString();
}

TEST(MediaFileAddress, BadServersEndTheTaskInTimeWithAClearError) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  RecordingYtDlp ytdlp;
  ASSERT_TRUE(ytdlp.ok);
  EndlessHeadersServer endless;
  MediaResource silent;
  silent.fault = MediaResource::Fault::SilentAccept;
  MediaResource loop;
  // The resource redirects to its own address, so following it blindly would never end.
  loop.status = 302;
  loop.location = "/bad/loop.mp4";
  // Following this redirect would mean reading a file of this machine; the task has to end with an
  // error about the address instead.
  MediaResource toFile;
  toFile.status = 302;
  toFile.location = "file:///etc/passwd";
  site.server().addResource("/bad/silent.mp4", silent);
  site.server().addResource("/bad/loop.mp4", loop);
  site.server().addResource("/bad/tofile.mp4", toFile);
  // A media file whose length the server does not say.
  const QByteArray clip = site.bytes("/media/clip240.mp4");
  // The body is whole and only its length is left out, so unlike the cases below this download has
  // to finish.
  testsupport::LoopbackHttpServer noLength([&](const testsupport::HttpRequest&) {
    testsupport::HttpResponse resp;
    resp.headers.insert("Content-Type", "video/mp4");
    resp.noContentLength = true;
    resp.body = clip;
    return resp;
  });

  // says is a part of the expected message, so the rest of the wording is free to change.
  struct Case {
    const char* name;
    QString url;
    int code;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"silent", site.url("/bad/silent.mp4"), OVDownloadError::kErrNetwork, "no whole answer"},
      {"endless headers", endless.url("/clip.mp4"), OVDownloadError::kErrNetwork,
       "no whole answer"},
      {"loop", site.url("/bad/loop.mp4"), OVDownloadError::kErrNetwork, "redirect loop"},
      {"to a file", site.url("/bad/tofile.mp4"), OVDownloadError::kErrUnsupportedAddress,
       "not http"},
  };
  // Eight slots for five tasks: a server that does not come to an end cannot hold up the others.
  // The short stall timeout lets the tasks end within the 20 seconds allowed below.
  Engine engine(QStringLiteral("media-file-bad"), true,
                {{"download-ytdlp", ytdlp.path},
                 {"download-max-tasks", 8},
                 {"download-stall-timeout", 1500}});
  QList<OVMediaDownloadTaskPtr> tasks;
  for (const Case& c : cases)
    tasks << engine.dispatcher->addMediaDownloadTask(c.url, {{"Contents", 2}});
  auto unsized = engine.dispatcher->addMediaDownloadTask(noLength.url("/film.mp4").toString(),
                                                         {{"Contents", 2}});
  // unsized joins the list for the wait only; tasks itself keeps one entry per case, in the order
  // of cases.
  ASSERT_TRUE(waitDone(tasks + QList<OVMediaDownloadTaskPtr>{unsized}, 20000));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto& t = tasks[qsizetype(i)];
    // The trouble comes while the engine is still finding out what the address is, so the state is
    // kStateAnalysisFailed and not kStateFailed.
    EXPECT_EQ(t->downloadStatus(), OVMediaDownloadTask::kStateAnalysisFailed)
        << describe(t).toStdString();
    EXPECT_EQ(t->lastError().code, cases[i].code) << describe(t).toStdString();
    EXPECT_TRUE(t->lastError().message.contains(QLatin1String(cases[i].says)))
        << describe(t).toStdString();
    EXPECT_TRUE(t->lastError().message.endsWith('.')) << describe(t).toStdString();
  }
  EXPECT_EQ(unsized->downloadStatus(), OVMediaDownloadTask::kStateFinished)
      << describe(unsized).toStdString();
  // Where no length was given, a size cannot show that the end is missing, so the bytes are
  // compared.
  EXPECT_EQ(testsupport::readFile(unsized->targetFileName()), clip);
  // None of these answers may send the task on to yt-dlp, neither the errors nor the missing
  // length.
  EXPECT_TRUE(ytdlp.analyses().isEmpty()) << ytdlp.analyses().join('\n').toStdString();
}

TEST(MediaFileAddress, WithAProxyInTheEnvironmentYtDlpIsAsked) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  RecordingYtDlp ytdlp;
  ASSERT_TRUE(ytdlp.ok);
  // The engine's own requests would not go through the proxy; yt-dlp does
  // (here it is told to leave this machine's addresses alone).
  testsupport::EnvGuard proxy("http_proxy"), noProxy("no_proxy");
  // This has to come after the recorder is made, for its constructor unsets http_proxy; the other
  // way round the engine would find no proxy.
  qputenv("http_proxy", "http://127.0.0.1:9");
  qputenv("no_proxy", "127.0.0.1,localhost");
  Engine engine(QStringLiteral("media-file-proxy"), true, {{"download-ytdlp", ytdlp.path}});
  const QString url = site.url("/media/clip240.mp4");
  // The check for HEAD at the end is then about the requests of this task alone.
  site.server().clearLog();
  auto task = engine.dispatcher->addMediaDownloadTask(url, {{"Contents", 2}});
  ASSERT_TRUE(waitDone({task}));
  ASSERT_EQ(task->downloadStatus(), OVMediaDownloadTask::kStateFinished)
      << describe(task).toStdString();
  EXPECT_EQ(testsupport::readFile(task->targetFileName()), site.bytes("/media/clip240.mp4"));
  EXPECT_EQ(ytdlp.runsFor(url).size(), 1) << ytdlp.analyses().join('\n').toStdString();
  // A HEAD would mean that the engine had asked the server itself, past the proxy.
  for (const auto& r : site.server().requestsFor("/media/clip240.mp4")) EXPECT_NE(r.method, "HEAD");
}
