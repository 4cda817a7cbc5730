#include "ConvertViewCtrl.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "BackgroundView.h"
#include "Bundle.h"
#include "CommonFunUI.h"
#include "CommonUtilities.h"
#include "ConverteredViewCtrl.h"
#include "ConvertingViewCtrl.h"
#include "DAZGaCollectManager.h"
#include "DefaultValueConfiger.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPopupButton.h"
#include "MGPullDownButton.h"
#include "MGSearchField.h"
#include "MainMenuTarget.h"
#include "ModulePageRegistry.h"
#include "TimeSchedulerViewCtrl.h"
#include "TurboAminWindowCtrl.h"
#include "UIDVDRomDetect.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

namespace {

QString localized(const QString& text) { return platform::LocalizedString(text); }
QString localized(const char* text) { return localized(QString::fromUtf8(text)); }

const QString kConvertAllFormatChanged = QStringLiteral("ConvertAllFormatChanged");
const QString kPreferencesUpdate = QStringLiteral("Noticication-Named-Preferences-Update");
const QString kMobileDevices = QStringLiteral("AddMediaItemFromMobileDevicesNotification");

// Heights of the page's rows.
constexpr int kActionHeight = 56;
constexpr int kBottomHeight = 52;

QColor bodyColor() { return QColor(239, 239, 239); }
QColor lineColor() { return QColor(224, 224, 224); }
// The platform's grid colour, used for the borders of the bottom bars.
QColor gridColor() { return QColor(204, 204, 204); }

BackgroundView* makeBox(QWidget* parent, const char* name, const QColor& fill) {
  auto* box = new BackgroundView(parent);
  box->setObjectName(QLatin1String(name));
  box->setCornerRadius(0);
  box->setBackgroundColor(fill);
  return box;
}

QLabel* makeLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, ConvertViewCtrl::textColor());
  label->setPalette(pal);
  return label;
}

MGHoverButton* makeHover(QWidget* parent, const char* name) {
  auto* button = new MGHoverButton(parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

void skinWhole(MGHoverButton* button, const QString& normal, const QString& hover,
               const QString& down) {
  button->setDrawMode(kHoverDrawWhole);
  button->setImageName(QStringLiteral("MainSlice"));
  button->setNormalSliceName(normal);
  button->setHoverSliceName(hover);
  button->setDownSliceName(down);
  button->update();
}

// Width and x adjustments of the localised layout.
struct LocalizedDeltas {
  int addFilesWidth = 0;
  int loadDVDX = 0;
  int loadDVDWidth = 0;
  int convertingX = 0, convertingWidth = 0;
  int convertedX = 0, convertedWidth = 0;
  int highSpeedLabelWidth = 0;
  int highSpeedToggleX = 0;
};

LocalizedDeltas deltasFor(const QString& language) {
  LocalizedDeltas d;
  if (language == QLatin1String("fr")) {
    d.addFilesWidth = d.loadDVDX = 40;
    d.loadDVDWidth = 20;
    d.convertingX = -25, d.convertingWidth = 35;
    d.convertedX = 35, d.convertedWidth = 10;
  } else if (language == QLatin1String("pt") || language == QLatin1String("es") ||
             language == QLatin1String("es-419")) {
    d.addFilesWidth = d.loadDVDX = 30;
    d.highSpeedLabelWidth = d.highSpeedToggleX = 35;
  } else if (language == QLatin1String("it")) {
    d.addFilesWidth = d.loadDVDX = 10;
    d.highSpeedLabelWidth = d.highSpeedToggleX = 35;
  } else if (language == QLatin1String("de")) {
    d.addFilesWidth = d.loadDVDX = 36;
    d.highSpeedLabelWidth = d.highSpeedToggleX = 45;
  } else if (language == QLatin1String("ja")) {
    d.addFilesWidth = d.loadDVDX = 20;
    d.highSpeedLabelWidth = d.highSpeedToggleX = -80;
  } else if (language == QLatin1String("nl")) {
    d.addFilesWidth = d.loadDVDX = 45;
  }
  return d;
}

}  // namespace

ConvertViewCtrl::PageSettings ConvertViewCtrl::convertPageSettings() {
  PageSettings s;
  s.interfaceName = QStringLiteral("ConvertViewCtrl");
  s.listType = 0;
  s.folderKey = KUDKeyConvertedPath;
  s.sameAsSourceKey = KUDKeyConvertSameAsSource;
  s.defaultFolderLeaf = QStringLiteral("Converted");
  s.listTitle = QStringLiteral("Converting");
  s.finishedTitle = QStringLiteral("Converted");
  s.startTitle = QStringLiteral("Convert All");
  s.editPage = false;
  return s;
}

ConvertViewCtrl::ConvertViewCtrl() : ConvertViewCtrl(convertPageSettings()) {}

void ConvertViewCtrl::registerFactory() {
  ModulePageRegistry::share().registerPage(ModulePageRegistry::kConvert,
                                           [] { return std::make_unique<ConvertViewCtrl>(); });
}

ConvertViewCtrl::ConvertViewCtrl(const PageSettings& settings) : settings_(settings) {
  IM_Logger::share().info("%s Enter", "ConvertViewCtrl::init");
  loadView();
  convertingViewCtrl_ = std::make_unique<ConvertingViewCtrl>();
  convertingViewCtrl_->setDelegate(this);
  convertingViewCtrl_->setMedialistType(settings_.listType);
  converteredViewCtrl_ = std::make_unique<ConverteredViewCtrl>();
  if (settings_.editPage) converteredViewCtrl_->setDisplayEditFinished();

  auto& center = platform::NotificationCenter::defaultCenter();
  observerTokens_ << center.addObserver(
      this, kConvertAllFormatChanged,
      [this](const platform::Notification& n) { convertAllFormatChanged(n); });
  // The preferences change only the Convert page's folder keys.
  if (!settings_.editPage) {
    preferencesToken_ =
        center.addObserver(this, kPreferencesUpdate,
                           [this](const platform::Notification&) { preferencesDidUpdate(); });
    observerTokens_ << preferencesToken_;
  }
  awakeFromNib();
  IM_Logger::share().info("%s Leave", "ConvertViewCtrl::init");
}

ConvertViewCtrl::~ConvertViewCtrl() {
  auto& center = platform::NotificationCenter::defaultCenter();
  for (quint64 token : observerTokens_) center.removeObserver(token);
  TimeSchedulerViewCtrl::share().removeDelegate(this);
  if (convertingViewCtrl_) convertingViewCtrl_->setDelegate(nullptr);
  // The lists first: a list that deletes its view takes it out of the body;
  // whatever is left there goes with the page's view.
  bodyContent_ = nullptr;
  convertingViewCtrl_.reset();
  converteredViewCtrl_.reset();
  turboWinCtrl_.reset();
  delete view_.data();
}

// ---- view -------------------------------------------------------------------------------

QWidget* ConvertViewCtrl::view() { return view_; }

void ConvertViewCtrl::loadView() {
  auto* page = new QWidget;
  view_ = page;
  page->setObjectName(settings_.interfaceName);
  page->setMinimumSize(760, 360);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // ---- action area ----
  converterActionBox_ = makeBox(page, "converterActionBox", Qt::white);
  converterActionBox_->setFixedHeight(kActionHeight);
  column->addWidget(converterActionBox_);
  converteringActionBox_ = makeBox(converterActionBox_, "converteringActionBox", Qt::white);
  convertededActionBox_ = makeBox(converterActionBox_, "convertededActionBox", Qt::white);
  convertededActionBox_->hide();

  loadFileBtn_ = new MGPopupButton(converteringActionBox_);
  loadFileBtn_->setObjectName(QStringLiteral("loadFileBtn"));
  loadFileBtn_->initDefaultImages(true, true);
  loadFileBtn_->setTarget(this);
  loadFileBtn_->setAction([this](QObject*) { loaderFiles(); });
  place(converteringActionBox_, loadFileBtn_, 15, 120, 30);

  loadDVDBtn_ = new MGPopupButton(converteringActionBox_);
  loadDVDBtn_->setObjectName(QStringLiteral("loadDVDBtn"));
  loadDVDBtn_->initDefaultImages(true, true);
  loadDVDBtn_->setTarget(this);
  loadDVDBtn_->setAction([this](QObject*) { clickLoadDVDButton(); });
  place(converteringActionBox_, loadDVDBtn_, 145, 120, 30);

  seleteFormatLable_ = makeLabel(converteringActionBox_, "seleteFormatLable");
  seleteFormatLable_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  place(converteringActionBox_, seleteFormatLable_, 320, 130, 20, true);
  seleteFormatBtn_ = new MGPullDownButton(converteringActionBox_);
  seleteFormatBtn_->setObjectName(QStringLiteral("seleteFormatBtn"));
  seleteFormatBtn_->setAction([this](QObject*) { seleteConverterFormat(); });
  place(converteringActionBox_, seleteFormatBtn_, 185, 170, 28, true);

  deteteAllBtn_ = makeHover(convertededActionBox_, "deteteAllBtn");
  transferAllBtn_ = makeHover(convertededActionBox_, "transferAllBtn");
  // Neither has anything to do on this page; the converted list's own rows
  // and menu delete and hand over files.
  deteteAllBtn_->hide();
  transferAllBtn_->hide();

  converterSeleteBox_ = new QWidget(converterActionBox_);
  converterSeleteBox_->setObjectName(QStringLiteral("converterSeleteBox"));
  converteringBtn_ = makeHover(converterSeleteBox_, "converteringBtn");
  converteredBtn_ = makeHover(converterSeleteBox_, "converteredBtn");
  converteringBtn_->setAction([this](QObject* s) { switchDispalyContent(s); });
  converteredBtn_->setAction([this](QObject* s) { switchDispalyContent(s); });
  place(converterSeleteBox_, converteringBtn_, 40, 100, 30);
  place(converterSeleteBox_, converteredBtn_, 140, 100, 30);

  headerLineBox_ = makeBox(page, "headerLineBox", lineColor());
  headerLineBox_->setFixedHeight(1);
  column->addWidget(headerLineBox_);

  // ---- body ----
  bodyBox_ = makeBox(page, "bodyBox", bodyColor());
  auto* bodyLayout = new QVBoxLayout(bodyBox_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  column->addWidget(bodyBox_, 1);

  // ---- bottom bars ----
  bottomArea_ = new QWidget(page);
  bottomArea_->setObjectName(QStringLiteral("bottomArea"));
  bottomArea_->setFixedHeight(kBottomHeight);
  column->addWidget(bottomArea_);
  buttomBox_ = makeBox(bottomArea_, "buttomBox", Qt::white);
  convertedBox_ = makeBox(bottomArea_, "convertedBox", Qt::white);
  convertedBox_->hide();

  mergerLable_ = makeLabel(buttomBox_, "mergerLable");
  place(buttomBox_, mergerLable_, 15, 110, 20);
  isMergerBtn_ = makeHover(buttomBox_, "isMergerBtn");
  isMergerBtn_->setCheckable(true);
  isMergerBtn_->setAction([this](QObject*) { clickMergerAll(); });
  place(buttomBox_, isMergerBtn_, 125, 36, 20);
  lineBox_ = makeBox(buttomBox_, "lineBox", lineColor());
  place(buttomBox_, lineBox_, 172, 1, 24);
  btnLightning_ = makeHover(buttomBox_, "btnLightning");
  btnLightning_->setFocusPolicy(Qt::NoFocus);
  place(buttomBox_, btnLightning_, 182, 16, 20);
  highSpeedLable_ = makeLabel(buttomBox_, "highSpeedLable");
  place(buttomBox_, highSpeedLable_, 200, 140, 20);
  btnOpenHighSpeedMode_ = makeHover(buttomBox_, "btnOpenHighSpeedMode");
  btnOpenHighSpeedMode_->setAction([this](QObject*) { clickHighSpeedMode(); });
  place(buttomBox_, btnOpenHighSpeedMode_, 340, 36, 20);
  // Room after the toggle for the longer labels of some languages.
  line2Box_ = makeBox(buttomBox_, "line2Box", lineColor());
  place(buttomBox_, line2Box_, 430, 1, 24);
  btnTimeSchedule_ = makeHover(buttomBox_, "btnTimeSchedule");
  btnTimeSchedule_->setAction([this](QObject*) { clickTimerScheduler(); });
  place(buttomBox_, btnTimeSchedule_, 440, 28, 28);

  outputTextField_ = makeLabel(buttomBox_, "outputTextField");
  outputTextField_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  place(buttomBox_, outputTextField_, 400, 50, 20, true);
  saveConvertPathBtn_ = new MGPullDownButton(buttomBox_);
  saveConvertPathBtn_->setObjectName(QStringLiteral("saveConvertPathBtn"));
  place(buttomBox_, saveConvertPathBtn_, 345, 170, 26, true);
  openOutputBtn_ = makeHover(buttomBox_, "openOutputBtn");
  openOutputBtn_->setToolTip(localized("Open output folder"));
  openOutputBtn_->setAction([this](QObject*) { clickOutput(); });
  place(buttomBox_, openOutputBtn_, 170, 24, 24, true);
  converterAllBtn_ = makeHover(buttomBox_, "converterAllBtn");
  converterAllBtn_->setAction([this](QObject*) { clickConverterAll(); });
  place(buttomBox_, converterAllBtn_, 135, 120, 34, true);
  cancelAllBtn_ = makeHover(buttomBox_, "cancelAllBtn");
  cancelAllBtn_->setAction([this](QObject*) { clickCancelAll(); });
  place(buttomBox_, cancelAllBtn_, 135, 120, 34, true);
  cancelAllBtn_->hide();

  stateInfoLable_ = makeLabel(convertedBox_, "stateInfoLable");
  place(convertedBox_, stateInfoLable_, 15, 200, 20);
  btnCtdTimeSchedule_ = makeHover(convertedBox_, "btnCtdTimeSchedule");
  btnCtdTimeSchedule_->setAction([this](QObject*) { clickTimerScheduler(); });
  place(convertedBox_, btnCtdTimeSchedule_, 225, 28, 28);
  searchField_ = new MGSearchField(convertedBox_);
  searchField_->setObjectName(QStringLiteral("searchField"));
  place(convertedBox_, searchField_, 215, 200, 24, true);

  btnAutoTest_ = new QPushButton(buttomBox_);
  btnAutoTest_->setObjectName(QStringLiteral("btnAutoTest"));
  btnAutoTest_->setCheckable(true);
  connect(btnAutoTest_, &QPushButton::clicked, this, [this] { clickAutoTest(); });

  for (QWidget* w : {static_cast<QWidget*>(converterActionBox_), bottomArea_})
    w->installEventFilter(this);
  for (auto& bar : bars_) bar.first->installEventFilter(this);

  // Keyboard order: loaders, format, the switch, the list, then the bottom
  // bar from left to right.
  QWidget::setTabOrder(loadFileBtn_, loadDVDBtn_);
  QWidget::setTabOrder(loadDVDBtn_, seleteFormatBtn_);
  QWidget::setTabOrder(seleteFormatBtn_, converteringBtn_);
  QWidget::setTabOrder(converteringBtn_, converteredBtn_);
  QWidget::setTabOrder(converteredBtn_, isMergerBtn_);
  QWidget::setTabOrder(isMergerBtn_, btnOpenHighSpeedMode_);
  QWidget::setTabOrder(btnOpenHighSpeedMode_, btnTimeSchedule_);
  QWidget::setTabOrder(btnTimeSchedule_, saveConvertPathBtn_);
  QWidget::setTabOrder(saveConvertPathBtn_, openOutputBtn_);
  QWidget::setTabOrder(openOutputBtn_, converterAllBtn_);
  QWidget::setTabOrder(converterAllBtn_, cancelAllBtn_);
  QWidget::setTabOrder(cancelAllBtn_, searchField_);
  QWidget::setTabOrder(searchField_, btnCtdTimeSchedule_);
}

void ConvertViewCtrl::awakeFromNib() {
  // 1. Colours.
  // The bottom bars' border is the line along their top edge.
  for (BackgroundView* box : {buttomBox_, convertedBox_}) {
    auto* border = makeBox(box, "border", gridColor());
    border->setGeometry(0, 0, 4000, 1);
  }
  Placement* converting = placementOf(converteringBtn_);
  if (converting) converting->x += 1;

  // 2. The Convert page has no Load DVD button; the Edit page keeps it and
  // drops the lightning icon and the line before it instead.
  if (settings_.editPage) {
    btnLightning_->hide();
    lineBox_->hide();
  } else {
    loadDVDBtn_->hide();
  }

  // 3. Localised layout, then the conversion list.
  setButtonsImageAndLoc(CommonFunUI::localLanguage().isEmpty() ? QStringLiteral("en")
                                                               : CommonFunUI::localLanguage());
  switchDispalyContent(converteringBtn_);

  // 4. The default format.
  seleteFormatBtn_->setTitle(convertingViewCtrl_->getDefaultFormatExt());

  // 5. Merge.
  auto& defaults = platform::UserDefaults::standard();
  isMergerBtn_->setChecked(defaults.boolForKey(KUDKeyMegerConvertOneMode));
  clickMergerAll();

  // 6. Titles.
  converteringBtn_->setTitle(localized(settings_.listTitle));
  converteredBtn_->setTitle(localized(settings_.finishedTitle));
  seleteFormatLable_->setText(localized("Convert all tasks to:"));
  highSpeedLable_->setText(localized("High Speed Conversion:"));
  mergerLable_->setText(localized("Merge All Videos:"));
  btnLightning_->setToolTip(localized("High Speed Conversion"));
  btnOpenHighSpeedMode_->setToolTip(localized("High Speed Conversion"));
  isMergerBtn_->setToolTip(localized("Merge All Videos"));

  // 7.
  convertingViewCtrl_->setMergerAll(isMergerBtn_->isChecked());

  // 8. Start and cancel.
  cancelAllBtn_->setButtonDisplayType(5);
  converterAllBtn_->setButtonDisplayType(5);
  cancelAllBtn_->setTitle(localized("Cancel All"));
  converterAllBtn_->setTitle(localized(settings_.startTitle));

  // 9. When finished.
  TimeSchedulerViewCtrl::share().addDelegate(this);
  timeSchedulerValueDidChange(&TimeSchedulerViewCtrl::share());
  skinWhole(btnCtdTimeSchedule_, QStringLiteral("Slice-picture-188_"),
            QStringLiteral("Slice-picture-190_"), QStringLiteral("Slice-picture-192_"));

  // 10. High speed.
  setSpeedUPButton();

  // 11. Output folder.
  outputTextField_->setText(localized("Output:"));
  MGPullDownButtonCell* cell = saveConvertPathBtn_->cell();
  cell->setIconStyle(0);
  cell->setDrawMode(2);
  cell->setImageName(QStringLiteral("MainSlice"));
  cell->setNormalBGImageSliceName(QStringLiteral("Slice-picture-603_"));
  cell->setHoveredBGImageSliceName(QStringLiteral("Slice-PullDown-BG02"));
  cell->setDisabledBGImageSliceName(QStringLiteral("Slice-picture-603_"));
  cell->setHighlightBGImageSliceName(QStringLiteral("Slice-PullDown-BG02"));
  cell->setNormalArrowSliceName(QStringLiteral("Slice-picture-296_"));
  cell->setHoveredArrowSliceName(QStringLiteral("Slice-picture-296_"));
  cell->setDisabledArrowSliceName(QStringLiteral("Slice-PullDownArrow03"));
  cell->setHighlightArrowSliceName(QStringLiteral("Slice-PullDownArrow02"));
  cell->setHighlightTitleColor(QColor(9, 139, 255));
  cell->setTitleColor(textColor());
  cell->setDisabledTitleColor(textColor());
  setSaveConvertPathPopUpButton();

  // 12. Open output.
  skinWhole(openOutputBtn_, QStringLiteral("Slice-picture-467_"),
            QStringLiteral("Slice-picture-469_"), QStringLiteral("Slice-picture-471_"));

  // 13. The converted list's count label and search field.
  converteredViewCtrl_->setStateInfoLable(stateInfoLable_);
  converteredViewCtrl_->setSearchFeild(searchField_);

  // 14. The automatic test stays off and out of sight.
  btnAutoTest_->hide();
  convertingViewCtrl_->setAutoTest(false);
}

// ---- bars -------------------------------------------------------------------------------

void ConvertViewCtrl::place(QWidget* bar, QWidget* widget, int x, int width, int height,
                            bool fromRight) {
  auto it =
      std::find_if(bars_.begin(), bars_.end(), [bar](const auto& b) { return b.first == bar; });
  if (it == bars_.end()) {
    bars_.append(std::make_pair(bar, QList<Placement>()));
    it = bars_.end() - 1;
  }
  Placement p;
  p.widget = widget;
  p.x = x;
  p.width = width;
  p.height = height;
  p.fromRight = fromRight;
  it->second.append(p);
}

ConvertViewCtrl::Placement* ConvertViewCtrl::placementOf(QWidget* widget) {
  for (auto& bar : bars_)
    for (Placement& p : bar.second)
      if (p.widget == widget) return &p;
  return nullptr;
}

void ConvertViewCtrl::layoutBar(QWidget* bar) {
  for (const auto& b : bars_) {
    if (b.first != bar) continue;
    for (const Placement& p : b.second) {
      if (!p.widget) continue;
      const int x = (p.fromRight ? bar->width() - p.x : p.x) + p.dx;
      const int y = (bar->height() - p.height) / 2;
      p.widget->setGeometry(x, y, std::max(0, p.width + p.dw), p.height);
    }
  }
}

void ConvertViewCtrl::layoutOverlays() {
  // The two action bars fill the action area; the switch lies over both,
  // after the loader buttons.
  const QRect action(QPoint(0, 0), converterActionBox_->size());
  converteringActionBox_->setGeometry(action);
  convertededActionBox_->setGeometry(action);
  converterSeleteBox_->setGeometry(280, 0, 300, action.height());
  converterSeleteBox_->raise();
  // The converted bottom bar covers the bottom bar.
  const QRect bottom(QPoint(0, 0), bottomArea_->size());
  buttomBox_->setGeometry(bottom);
  convertedBox_->setGeometry(bottom);
}

bool ConvertViewCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == converterActionBox_ || watched == bottomArea_) {
      layoutOverlays();
    } else if (auto* w = qobject_cast<QWidget*>(watched)) {
      layoutBar(w);
    }
  }
  return QObject::eventFilter(watched, event);
}

void ConvertViewCtrl::setButtonsImageAndLoc(const QString& language) {
  language_ = language.toLower();
  const LocalizedDeltas d = deltasFor(language_);
  auto adjust = [this](QWidget* w, int dx, int dw) {
    if (Placement* p = placementOf(w)) p->dx = dx, p->dw = dw;
  };
  adjust(loadFileBtn_, 0, d.addFilesWidth);
  adjust(loadDVDBtn_, d.loadDVDX, d.loadDVDWidth);
  adjust(converteringBtn_, d.convertingX, d.convertingWidth);
  adjust(converteredBtn_, d.convertedX, d.convertedWidth);
  adjust(highSpeedLable_, 0, d.highSpeedLabelWidth);
  adjust(btnOpenHighSpeedMode_, d.highSpeedToggleX, 0);
  for (const auto& bar : bars_) layoutBar(bar.first);

  loadFileBtn_->setTitle(localized("Add Files"));
  loadFileBtn_->setPopTarget(this);
  loadFileBtn_->setPopupAction([this](QObject*) { clickLoadFileButton(); });
  loadDVDBtn_->setTitle(localized("Load DVD"));
  loadDVDBtn_->setPopTarget(this);
  loadDVDBtn_->setPopupAction([this](QObject*) { clickLoadDVDButton(); });
  loadFileBtn_->changeTextColor(textColor());
  loadDVDBtn_->changeTextColor(textColor());
  seleteFormatBtn_->setTitleColor(textColor());
}

// ---- switching lists ----------------------------------------------------------------

bool ConvertViewCtrl::isShowingConvertingList() const {
  return bodyContent_ && bodyContent_ == convertingViewCtrl_->view();
}

void ConvertViewCtrl::setBodyContent(QWidget* content) {
  if (!content || content == bodyContent_) return;
  auto* layout = static_cast<QVBoxLayout*>(bodyBox_->layout());
  if (bodyContent_) {
    layout->removeWidget(bodyContent_);
    bodyContent_->hide();
  }
  bodyContent_ = content;
  content->setParent(bodyBox_);
  layout->addWidget(content);
  content->show();
}

void ConvertViewCtrl::setConverterChangedImage(bool convertingSelected) {
  auto skin = [](MGHoverButton* b, const QString& slice) {
    b->setDrawMode(kHoverDrawThreePart);
    b->setImageName(QStringLiteral("window"));
    b->setTextColor(textColor());
    b->setNormalSliceName(slice);
    b->setHoverSliceName(slice);
    b->setDownSliceName(slice);
    b->setDisableSliceName(slice);
    b->update();
  };
  skin(converteringBtn_,
       convertingSelected ? QStringLiteral("window-120_") : QStringLiteral("window-118_"));
  skin(converteredBtn_,
       convertingSelected ? QStringLiteral("window-129_") : QStringLiteral("window-128_"));
}

void ConvertViewCtrl::switchDispalyContent(QObject* sender) {
  const bool converting = sender != converteredBtn_;
  setConverterChangedImage(converting);
  if (converting) {
    setBodyContent(convertingViewCtrl_->view());
    convertedBox_->hide();
    convertededActionBox_->hide();
    return;
  }
  converteredBtn_->setDrawRedOval(false);
  QWidget* converted = converteredViewCtrl_->view();
  if (!converted) {
    // A converted list without a view of its own shows an empty body.
    if (!convertedFallbackView_) {
      convertedFallbackView_ = new QWidget(bodyBox_);
      convertedFallbackView_->setObjectName(QStringLiteral("convertedEmptyView"));
    }
    converted = convertedFallbackView_;
  }
  if (bodyContent_ != converted) {
    setBodyContent(converted);
    converteredViewCtrl_->startShowConvertedView();
  }
  convertedBox_->show();
  convertedBox_->raise();
  convertededActionBox_->show();
  convertededActionBox_->raise();
  converterSeleteBox_->raise();
}

// ---- pending files, loading -----------------------------------------------------------

void ConvertViewCtrl::addFilesFromOtherModel(const QStringList& paths) {
  waitLoadFileArray_ << paths;
}

void ConvertViewCtrl::startShowView() {
  if (waitLoadFileArray_.isEmpty()) return;
  switchDispalyContent(converteringBtn_);
  const QStringList files = waitLoadFileArray_;
  waitLoadFileArray_.clear();
  convertingViewCtrl_->loaderDragFiles(files);
}

bool ConvertViewCtrl::isHasTask() const { return convertingViewCtrl_->isHasTask(); }

void ConvertViewCtrl::stopAllTasksForQuit() { convertingViewCtrl_->cancelAllTasksForQuit(); }

MainMenuTarget* ConvertViewCtrl::mainMenuTarget() {
  return convertingViewCtrl_ ? convertingViewCtrl_->mainMenuTarget() : nullptr;
}

void ConvertViewCtrl::beginLoad(int source) {
  if (source >= 0) DAZGaCollectManager::collectLoadFrom(source, 0);
  if (!isShowingConvertingList()) switchDispalyContent(converteringBtn_);
}

void ConvertViewCtrl::loaderFiles() {
  beginLoad(kLoadFiles);
  convertingViewCtrl_->loaderFiles();
}

void ConvertViewCtrl::loaderFolder() {
  beginLoad(kLoadFolder);
  convertingViewCtrl_->loaderFiles();
}

void ConvertViewCtrl::loaderMobileDevice() {
  DAZGaCollectManager::collectLoadFrom(kLoadMobileDevice, 0);
  platform::NotificationCenter::defaultCenter().postNotificationName(kMobileDevices);
}

void ConvertViewCtrl::loaderCameDevice() {
  DAZGaCollectManager::collectLoadFrom(kLoadCamcorder, 0);
}

void ConvertViewCtrl::LoaderDVDDisc(CMMenuItem* item) {
  beginLoad(kLoadDVDDisc);
  if (item && !item->title().isEmpty()) loaderDVDFilePath(item->representedObject().toString());
}

void ConvertViewCtrl::LoaderDVDFolder() {
  beginLoad(kLoadDVDFolder);
  convertingViewCtrl_->LoaderDVDWithType(2);
}

void ConvertViewCtrl::LoaderIFOFile() {
  beginLoad(kLoadIFO);
  convertingViewCtrl_->LoaderDVDWithType(4);
}

void ConvertViewCtrl::LoaderISOFile() {
  beginLoad(kLoadISO);
  convertingViewCtrl_->LoaderDVDWithType(3);
}

void ConvertViewCtrl::loadMediaFromMediaBrowers(const QVariantList& items) {
  beginLoad(kLoadMediaBrowser);
  convertingViewCtrl_->loadMediaFromMediaAdderInfos(items);
}

void ConvertViewCtrl::loaderDVDFilePath(const QString& dvdPath) {
  beginLoad(-1);
  convertingViewCtrl_->loaderDVDFilePath(dvdPath);
}

void ConvertViewCtrl::addMediaItemFormDevice(const IM_MediaItemList& items) {
  beginLoad(-1);
  convertingViewCtrl_->addMediaFiles(items);
}

CMMenuPtr ConvertViewCtrl::loadFileMenu() {
  if (loadFileMenu_) return loadFileMenu_;
  loadFileMenu_ = std::make_shared<CMMenu>();
  loadFileMenu_->addItemWithTitle(
      localized("Add Files"), QStringLiteral("loaderFiles:"),
      [this](CMMenuItem*) { loaderFiles(); }, QString());
  loadFileMenu_->addItemWithTitle(
      localized("Add Folder"), QStringLiteral("loaderFolder:"),
      [this](CMMenuItem*) { loaderFolder(); }, QString());
  return loadFileMenu_;
}

CMMenuPtr ConvertViewCtrl::rebuildLoadDVDMenu() {
  loadDVDMenu_ = std::make_shared<CMMenu>();
  const QStringList discs = UIDVDRomDetect::defaultDVDRomDetect().getDVDList();
  for (const QString& path : discs) {
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty()) name = path;
    CMMenuItemPtr item = loadDVDMenu_->addItemWithTitle(
        name, QStringLiteral("LoaderDVDDisc:"), [this](CMMenuItem* s) { LoaderDVDDisc(s); },
        QString());
    item->setRepresentedObject(path);
  }
  if (!discs.isEmpty()) loadDVDMenu_->addItem(CMMenuItem::separatorItem());
  loadDVDMenu_->addItemWithTitle(
      localized("Load DVD Folder"), QStringLiteral("LoaderDVDFolder:"),
      [this](CMMenuItem*) { LoaderDVDFolder(); }, QString());
  loadDVDMenu_->addItemWithTitle(
      localized("Load ISO Files"), QStringLiteral("LoaderISOFile:"),
      [this](CMMenuItem*) { LoaderISOFile(); }, QString());
  loadDVDMenu_->addItemWithTitle(
      localized("Load IFO Files"), QStringLiteral("LoaderIFOFile:"),
      [this](CMMenuItem*) { LoaderIFOFile(); }, QString());
  return loadDVDMenu_;
}

void ConvertViewCtrl::clickLoadFileButton() {
  CMMenuPtr menu = loadFileMenu();
  QPointer<MGPopupButton> button(loadFileBtn_);
  const QRect frame = loadFileBtn_->geometry();
  menu->popUpContextMenuAtLocation(QPointF(frame.left(), frame.bottom() + 1),
                                   loadFileBtn_->parentWidget());
  if (button) button->update();
}

void ConvertViewCtrl::clickLoadDVDButton() {
  CMMenuPtr menu = rebuildLoadDVDMenu();
  const QRect frame = loadDVDBtn_->geometry();
  menu->popUpContextMenuAtLocation(QPointF(frame.left(), frame.bottom() + 1),
                                   loadDVDBtn_->parentWidget());
}

// ---- start, cancel, merge, high speed ---------------------------------------------------

QRect ConvertViewCtrl::windowFrame() const {
  QWidget* window = view_ ? view_->window() : nullptr;
  return window && window->isVisible() ? window->frameGeometry() : QRect();
}

void ConvertViewCtrl::clickConverterAll() {
  // An empty list has nothing to start: say what to do first.
  if (convertingViewCtrl_->getMediaNodeArray().isEmpty()) {
    const QString note = localized("Click “%1” or drag files here, then click “%2”.")
                             .arg(localized("Add Files"), localized(settings_.startTitle));
    MGMessageBox::message(localized("There are no files in the list."), QString(), note,
                          localized("OK"), QImage(), windowFrame());
    return;
  }
  convertingViewCtrl_->startConverterAll();
}

void ConvertViewCtrl::clickCancelAll() {
  const int answer = MGMessageBox::question(
      localized("All tasks will be lost if you cancel the process right now, are you sure you want "
                "to cancel?"),
      QString(), localized("Cancel"), localized("No"), QImage(), windowFrame());
  if (answer != 1) return;
  cancelAllBtn_->setEnabled(false);
  convertingViewCtrl_->cancelConverterAll();
}

void ConvertViewCtrl::skinToggle(MGHoverButton* button, const QString& slice) {
  button->setDrawMode(kHoverDrawWhole);
  button->setImageName(QStringLiteral("MainSlice"));
  button->setNormalSliceName(slice);
  button->setHoverSliceName(slice);
  button->setDownSliceName(slice);
  button->setDisableSliceName(slice);
  button->update();
}

void ConvertViewCtrl::clickMergerAll() {
  const bool on = isMergerBtn_->isChecked();
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(on, KUDKeyMegerConvertOneMode);
  skinToggle(isMergerBtn_,
             on ? QStringLiteral("Slice-picture-342_") : QStringLiteral("Slice-picture-340_"));
  convertingViewCtrl_->setMergerAll(on);
}

void ConvertViewCtrl::setSpeedUPButton() {
  const bool on = platform::UserDefaults::standard().boolForKey(KUDKeySpeedUpConvert);
  if (on) {
    skinWhole(btnOpenHighSpeedMode_, QStringLiteral("Slice-picture-342_"),
              QStringLiteral("Slice-picture-342_"), QStringLiteral("Slice-picture-342_"));
    skinWhole(btnLightning_, QStringLiteral("Slice-picture-197_"),
              QStringLiteral("Slice-picture-197_"), QStringLiteral("Slice-picture-197_"));
  } else {
    skinWhole(btnOpenHighSpeedMode_, QStringLiteral("Slice-picture-340_"),
              QStringLiteral("Slice-picture-340_"), QStringLiteral("Slice-picture-343_"));
    skinWhole(btnLightning_, QStringLiteral("Slice-picture-193_"),
              QStringLiteral("Slice-picture-193_"), QStringLiteral("Slice-picture-193_"));
  }
}

void ConvertViewCtrl::clickHighSpeedMode() {
  auto& defaults = platform::UserDefaults::standard();
  const bool on = defaults.boolForKey(KUDKeySpeedUpConvert);
  if (!turboWinCtrl_) turboWinCtrl_ = std::make_unique<TurboAminWindowCtrl>();
  if (!on) {
    turboWinCtrl_->setAminType(1);
    if (turboWinCtrl_->showTurboWindow(windowFrame()) == 0) return;
  }
  defaults.setBool(!on, KUDKeySpeedUpConvert);
  defaults.synchronize();
  setSpeedUPButton();
}

// ---- output folder --------------------------------------------------------------------

QString ConvertViewCtrl::outputFolder() const {
  const QString stored = platform::UserDefaults::standard().stringForKey(settings_.folderKey);
  if (!stored.isEmpty()) return stored;
  return DefaultValueConfiger::defaultOutputFolder(settings_.defaultFolderLeaf);
}

bool ConvertViewCtrl::isSameAsSource() const {
  return platform::UserDefaults::standard().boolForKey(settings_.sameAsSourceKey);
}

void ConvertViewCtrl::setSaveConvertPathPopUpButton() {
  auto menu = std::make_shared<CMMenu>(QStringLiteral("ConvertPathMenu"));
  CMMenuItemPtr same = menu->addItemWithTitle(
      localized("Same As Source Folder"), QStringLiteral("sameAsSourceFolderSelect:"),
      [this](CMMenuItem*) { sameAsSourceFolderSelect(); }, QString());
  same->setTag(kTagSameAsSource);
  menu->addItem(CMMenuItem::separatorItem());
  CMMenuItemPtr folder = menu->addItemWithTitle(
      QFileInfo(outputFolder()).fileName(), QStringLiteral("saveConvertPathSelect:"),
      [this](CMMenuItem*) { saveConvertPathSelect(); }, QString());
  folder->setTag(kTagOutputFolder);
  menu->addItem(CMMenuItem::separatorItem());
  CMMenuItemPtr other = menu->addItemWithTitle(
      localized("Other..."), QStringLiteral("otherConvertPathSelect:"),
      [this](CMMenuItem*) { otherConvertPathSelect(); }, QString());
  other->setTag(kTagOther);
  saveConvertPathBtn_->setCmmenu(menu);
  saveConvertPathBtn_->setTitleColor(textColor());
  updateDefaultSaveConvertPath();
}

void ConvertViewCtrl::updateDefaultSaveConvertPath() {
  CMMenuPtr menu = saveConvertPathBtn_->cmmenu();
  if (!menu) return;
  CMMenuItemPtr folder = menu->itemWithTag(kTagOutputFolder);
  CMMenuItemPtr same = menu->itemWithTag(kTagSameAsSource);
  if (!folder || !same) return;
  const QString folderPath = outputFolder();
  folder->setTitle(QFileInfo(folderPath).fileName());
  saveConvertPathBtn_->setToolTip(isSameAsSource() ? QString() : folderPath);
  const bool sameAsSource = isSameAsSource();
  openOutputBtn_->setHidden(sameAsSource);
  folder->setState(sameAsSource ? CMMenuItem::OffState : CMMenuItem::OnState);
  same->setState(sameAsSource ? CMMenuItem::OnState : CMMenuItem::OffState);
  saveConvertPathBtn_->selectItem(sameAsSource ? same : folder);
}

void ConvertViewCtrl::sameAsSourceFolderSelect() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(true, settings_.sameAsSourceKey);
  defaults.synchronize();
  updateDefaultSaveConvertPath();
}

void ConvertViewCtrl::saveConvertPathSelect() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(false, settings_.sameAsSourceKey);
  defaults.synchronize();
  updateDefaultSaveConvertPath();
}

void ConvertViewCtrl::otherConvertPathSelect() {
  auto* panel = new QFileDialog(view_ ? view_->window() : nullptr);
  panel->setObjectName(QStringLiteral("outputFolderPanel"));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setFileMode(QFileDialog::Directory);
  panel->setOption(QFileDialog::ShowDirsOnly, true);
  panel->setOption(QFileDialog::DontUseNativeDialog, true);
  panel->setDirectory(outputFolder());
  panel->setWindowModality(view_ && view_->isVisible() ? Qt::WindowModal : Qt::ApplicationModal);
  QPointer<ConvertViewCtrl> self(this);
  connect(panel, &QFileDialog::finished, this, [self, panel](int result) {
    if (!self) return;
    self->otherConvertPathDidEnd(result == QDialog::Accepted, panel->selectedFiles());
  });
  panel->open();
}

void ConvertViewCtrl::otherConvertPathDidEnd(bool accepted, const QStringList& paths) {
  if (!accepted || paths.size() != 1) {
    updateDefaultSaveConvertPath();
    return;
  }
  const QString path = paths.first();
  if (QFileInfo(path).isDir() && ConvertingViewCtrl::getFoldStatus(path) == 3) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setBool(false, settings_.sameAsSourceKey);
    defaults.setString(path, settings_.folderKey);
    defaults.synchronize();
    setSaveConvertPathPopUpButton();
    return;
  }
  MGMessageBox::warning(
      localized("No write privilege for the target directory, please specify a new directory."),
      QString(), QString(), localized("OK"), QImage(), windowFrame());
  updateDefaultSaveConvertPath();
}

void ConvertViewCtrl::clickOutput() {
  if (isSameAsSource()) return;
  // The default folder is only made by the first conversion; the file
  // manager cannot show a folder that is not there yet.
  const QString folder = outputFolder();
  if (!MakeSureFolderExist(folder))
    IM_Logger::share().error(QStringLiteral("clickOutput: cannot make %1").arg(folder));
  CommonFunUI::showFileInFinder(folder);
}

// ---- when finished --------------------------------------------------------------------

void ConvertViewCtrl::timeSchedulerValueDidChange(TimeSchedulerViewCtrl* scheduler) {
  TimeSchedulerViewCtrl& s = scheduler ? *scheduler : TimeSchedulerViewCtrl::share();
  s.setupTimeSchedulerUI(btnTimeSchedule_);
  s.setupTimeSchedulerUI(btnCtdTimeSchedule_);
}

void ConvertViewCtrl::clickTimerScheduler() {
  // The menu opens above the bottom bar's button, whichever bar was clicked.
  TimeSchedulerViewCtrl::share().showTimeSchedulerForButton(
      btnTimeSchedule_->isVisible() ? btnTimeSchedule_ : btnCtdTimeSchedule_);
}

// ---- format, automatic test -----------------------------------------------------------

void ConvertViewCtrl::seleteConverterFormat() { convertingViewCtrl_->changeAllItemFormat(); }

void ConvertViewCtrl::clickAutoTest() {
  convertingViewCtrl_->setAutoTest(btnAutoTest_->isChecked());
}

void ConvertViewCtrl::convertAllFormatChanged(const platform::Notification& note) {
  const QString title = note.object.toString();
  if (!title.isEmpty()) seleteFormatBtn_->setTitle(title);
}

void ConvertViewCtrl::preferencesDidUpdate() { setSaveConvertPathPopUpButton(); }

// ---- the list's reports ----------------------------------------------------------------

void ConvertViewCtrl::convertingViewChangeConvertState(ConvertingViewCtrl* list, bool converting) {
  (void)list;
  if (!cancelAllBtn_->isEnabled()) cancelAllBtn_->setEnabled(true);
  // The two share one place: the one that comes in under the pointer lets
  // the rest of a double click on the other one pass.
  MGHoverButton* coming = converting ? cancelAllBtn_ : converterAllBtn_;
  MGHoverButton* going = converting ? converterAllBtn_ : cancelAllBtn_;
  if (coming->isHidden() && !going->isHidden()) coming->holdOffMouseClicks();
  converterAllBtn_->setHidden(converting);
  cancelAllBtn_->setHidden(!converting);
  loadFileBtn_->setEnabled(!converting);
  loadDVDBtn_->setEnabled(!converting);
  seleteFormatBtn_->setEnabled(!converting);
  deteteAllBtn_->setEnabled(!converting);
  convertingViewCtrl_->setCanDrog(!converting);
}

void ConvertViewCtrl::convertingViewChangeMergeEnabled(ConvertingViewCtrl* list, bool enabled) {
  (void)list;
  isMergerBtn_->setEnabled(enabled);
}

void ConvertViewCtrl::convertingViewConverterFinish(ConvertingViewCtrl* list,
                                                    const std::shared_ptr<IM_ConvertTask>& task) {
  (void)list;
  // Asking for the view loads the converted list (and its archive) before
  // the first file is handed over.
  QWidget* converted = converteredViewCtrl_->view();
  const bool shown = bodyContent_ && (bodyContent_ == converted ||
                                      (!converted && bodyContent_ == convertedFallbackView_));
  if (!shown) converteredBtn_->setDrawRedOval(true);
  converteredViewCtrl_->addConvertedMediaTask(task);
}

void ConvertViewCtrl::convertingViewConvertSameAsSource(ConvertingViewCtrl* list) {
  (void)list;
  updateDefaultSaveConvertPath();
}
