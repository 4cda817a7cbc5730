// Answers that are large but legal: thousands of ads, tens of thousands of
// tips. What the helper does with them after reading (merging them with
// those it knows, picking the next one, passing over those already read)
// takes time linear in their number, within the budget of a hostile
// document of their size.

#include <QFile>
#include <QTemporaryDir>

#include "AdsTestSupport.h"
#include "HostileXml.h"
#include "OVHPCheckAdsResponseParser.h"
#include "OVHPCheckTipsResponseParser.h"
#include "OVHPRemindManager.h"
#include "OVHPTipManager.h"
#include "OVHPWebCommunicateDelegateImpl.h"

namespace {

using namespace adstest;

// The budget of a hostile document of 300 KB, for each 300 KB begun.
qint64 budgetFor(qsizetype bytes) {
  constexpr qsizetype kUnit = 300 * 1024;
  return testsupport::hostileXmlBudgetMs() * ((bytes + kUnit - 1) / kUnit);
}

struct BigAnswers : AdsFixture {};

// n ads of the installed product: every other one for an audience that is
// retired on sight, the others for the product, which does not run, so that
// a pick passes over every one of them.
QByteArray adsAnswer(int n) {
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><status>1</status><message>";
  xml += "<product pid=\"4000\">";
  for (int i = 0; i < n; ++i)
    xml += "<info title=\"An offer\" id=\"ad-" + QByteArray::number(i) +
           "\" urltype=\"1\" opentype=\"1\" usertype=\"" + (i % 2 ? "2" : "1") +
           "\" duration=\"15\" before=\"600\" pid=\"4000\"><link href=\"http://127.0.0.1:9/ad" +
           QByteArray::number(i) + ".html\" icon=\"\" width=\"300\" height=\"200\"/></info>";
  return xml + "</product></message></root>";
}

TEST_F(BigAnswers, ThousandsOfAdsAreTakenAndPassedOverInLinearTime) {
  addProduct("com.zadovizo.player", "4000", {}, true);
  addProduct("com.zadovizo.convert", "3571", {}, true);
  constexpr int kAds = 5000;
  const QByteArray answer = adsAnswer(kAds);
  // The answer goes the way of the service's: the parser tells the
  // response handler, which hands the ads to the manager, which picks.
  auto arrive = [&] {
    OVHPCheckAdsResponseParser parser(&OVHPWebCommunicateDelegateImpl::share());
    parser.beginParseWithData(answer);
    return parser.adsArray().size();
  };
  // The first read of a megabyte grows the heap; that is not what is timed.
  {
    OVHPCheckAdsResponseParser warmUp(nullptr);
    warmUp.beginParseWithData(answer);
  }
  qsizetype parsed = 0;
  const qint64 first = testsupport::processorMs([&] { parsed = arrive(); });
  ASSERT_EQ(parsed, kAds);
  ASSERT_EQ(manager().adsInfoArray().size(), kAds);
  EXPECT_FALSE(manager().isShowing()) << "no ad qualifies while its product does not run";
  EXPECT_EQ(launchedIds().size(), kAds / 2) << "the retired audience is marked";
  EXPECT_LE(first, budgetFor(answer.size())) << answer.size() << " bytes";

  // The same answer again: every ad is known, nothing is added.
  const qint64 again = testsupport::processorMs([&] { arrive(); });
  EXPECT_EQ(manager().adsInfoArray().size(), kAds);
  EXPECT_LE(again, budgetFor(answer.size()));

  // The pick passes over them all once more.
  const qint64 pick = testsupport::processorMs([&] { manager().showNextAds(); });
  EXPECT_FALSE(manager().isShowing());
  EXPECT_LE(pick, testsupport::hostileXmlBudgetMs());
}

QByteArray tipsAnswer(int from, int n) {
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><status>1</status>";
  for (int i = from; i < from + n; ++i) {
    const QByteArray id = QByteArray::number(i);
    xml += "<tip><id>" + id + "</id><url>http://127.0.0.1:9/tip" + id +
           ".html</url><subject>Tip</subject><product_id>4000</product_id></tip>";
  }
  return xml + "</root>";
}

// Offers every tip and counts the offers.
struct CountingDelegate : OVHPTipManagerDelegate {
  QStringList offered;
  int showTip(OVHPTipManager&, const OVHPTip& tip) override {
    offered << tip.tipID();
    return 2;
  }
};

TEST_F(BigAnswers, TensOfThousandsOfTipsAreMergedAndPassedOverInLinearTime) {
  addProduct("com.zadovizo.player", "4000", {}, true);
  constexpr int kTips = 20000;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  OVHPRemindManager remind;
  CountingDelegate delegate;
  OVHPTipManager tips;
  tips.setRemindManager(&remind);
  tips.setDelegate(&delegate);
  tips.setShowTip(true);
  const QString file = dir.filePath(QStringLiteral("tipInfo.xml"));
  tips.setTipsInfoFile(file);

  // Two answers: the tips, then the same ones again with one more.
  const QByteArray answer = tipsAnswer(0, kTips);
  const QByteArray more = tipsAnswer(0, kTips + 1);
  // The first read of megabytes grows the heap; that is not what is timed.
  {
    OVHPCheckTipsResponseParser warmUp(nullptr);
    warmUp.beginParseWithData(more);
  }
  const qint64 merged = testsupport::processorMs([&] {
    for (const QByteArray& bytes : {answer, more}) {
      OVHPCheckTipsResponseParser parser(nullptr);
      parser.beginParseWithData(bytes);
      ASSERT_TRUE(parser.tipsList());
      tips.newComeTips(*parser.tipsList());
    }
  });
  ASSERT_EQ(tips.shouldShowTipList().size(), kTips + 1);
  EXPECT_LE(merged, budgetFor(answer.size() + more.size())) << answer.size() << " bytes";

  // All but the last were read in an earlier run.
  QByteArray read = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tipsInfo>";
  for (int i = 0; i < kTips; ++i) read += "<tip><id>" + QByteArray::number(i) + "</id></tip>";
  read += "</tipsInfo>";
  ASSERT_TRUE(testsupport::writeFile(file, read));
  bool loaded = false;
  const qint64 load = testsupport::processorMs([&] { loaded = tips.loadFromFile(file); });
  ASSERT_TRUE(loaded);
  EXPECT_EQ(tips.tipsInfoFileReadedTipList().size(), kTips);
  EXPECT_LE(load, budgetFor(read.size()));

  // One tick passes over every read tip to the last one, shows it and
  // writes the read state with it.
  const qint64 tick = testsupport::processorMs([&] { tips.doShowTip(); });
  EXPECT_EQ(delegate.offered, QStringList{QString::number(kTips)});
  EXPECT_EQ(tips.tipsInfoFileReadedTipList().size(), kTips + 1);
  EXPECT_TRUE(testsupport::readFile(file).contains("<id>" + QByteArray::number(kTips) + "</id>"));
  EXPECT_LE(tick, budgetFor(read.size()));
}

}  // namespace
