/*
 * Holds the current format id and its encode record and keeps the two in step: loading, selecting
 * or editing a format fills the record from the catalogue entry, and a confirmed choice is stored
 * in the user defaults and told to the delegate. Editing hands the record to a settings window
 * from a replaceable factory and copies the result back only when that window stops with the stop
 * code. During its run the window asks willDoneIfContinue whether its title may be used.
 */
#include "EnCodecParamsManager.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>

#include "Bundle.h"
#include "DAZGaCollectManager.h"
#include "EncSettingWindowCtl.h"
#include "FormatItemFormatSelector.h"
#include "HttpMP4Format.h"
#include "IM_Logger.h"
#include "MGMessageBox.h"
#include "UserDefaults.h"
#include "VuvavadorFunctions.h"

namespace {

// By default the real settings window and the application's warning box.
EncodeSettingsWindowFactory& windowFactory() {
  // Built on first use and returned by reference, so one factory serves all managers and can be
  // replaced before the first of them exists.
  static EncodeSettingsWindowFactory factory = [] {
    return std::make_unique<EncSettingWindowCtl>();
  };
  return factory;
}

EnCodecParamsManager::MessageHook& messageHook() {
  static EnCodecParamsManager::MessageHook hook = &EnCodecParamsManager::showWarningBox;
  return hook;
}

// Every field of the record up to the end of bEncodeDVDVideo.
constexpr std::size_t kRecordFieldsSize =
    offsetof(tagEncodeParamFields, bEncodeDVDVideo) + sizeof(tagEncodeParamFields::bEncodeDVDVideo);

// Copies the fields only up to the end of bEncodeDVDVideo; whatever follows in the target stays as
// it was.
void copyRecord(const tagEncodeParamEx& from, tagEncodeParamEx* to) {
  std::memcpy(static_cast<void*>(to), static_cast<const void*>(&from), kRecordFieldsSize);
}

}  // namespace

EnCodecParamsManager::EnCodecParamsManager(EncFormatMgr* catalogue)
    : catalogue_(catalogue), currentEncodeParam_(std::make_unique<tagEncodeParamEx>()) {
  // Clears the whole object before loading, because without a catalogue entry
  // loadUserDefineEncodeParam sets nothing but the resize style.
  std::memset(static_cast<void*>(currentEncodeParam_.get()), 0, sizeof(tagEncodeParamEx));
  loadUserDefineEncodeParam();
}

EnCodecParamsManager::~EnCodecParamsManager() = default;

void EnCodecParamsManager::setSettingsWindowFactory(EncodeSettingsWindowFactory factory) {
  windowFactory() = std::move(factory);
}

void EnCodecParamsManager::setMessageHook(MessageHook hook) { messageHook() = std::move(hook); }

void EnCodecParamsManager::showWarningBox(const QString& text, const QRect& frame) {
  MGMessageBox::warning(text, QString(QLatin1String("")), QString(QLatin1String("")),
                        platform::LocalizedString(QStringLiteral("OK")), QImage(), frame);
}

QString EnCodecParamsManager::userDefaultsPrefix() {
  return platform::Bundle::main()
      .objectForInfoDictionaryKey(QStringLiteral("CFBundleName"))
      .toString();
}

EncFormatMgr& EnCodecParamsManager::catalogue() const {
  return catalogue_ ? *catalogue_ : EncFormatMgr::sharedManager(QString(), QString());
}

FormatItemPtr EnCodecParamsManager::currentItem() const {
  return catalogue().formatItemForID(currentFormatID_);
}

// ---- last-used settings ------------------------------------------------------------

void EnCodecParamsManager::loadUserDefineEncodeParam() {
  const platform::UserDefaults& defaults = platform::UserDefaults::standard();
  const QString key = userDefaultsPrefix() + QStringLiteral("/LastUsedFormatID");
  if (defaults.objectForKey(key).isValid()) currentFormatID_ = int(defaults.integerForKey(key));
  FormatItemPtr item = catalogue().formatItemForID(currentFormatID_);
  // A stored id that the catalogue does not know falls back to the default entry; -1 means that
  // there is no default entry either.
  if (!item) {
    item = catalogue().defaultFormatItem();
    currentFormatID_ = item ? item->iD() : -1;
  }
  // Set before getDefaultSettings, so that whatever the entry writes comes after it.
  currentEncodeParam_->video.nResizeStyle = 1;
  if (item) item->getDefaultSettings(currentEncodeParam_.get());
}

void EnCodecParamsManager::saveUserDefineEncodeParam() {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  const QString b = userDefaultsPrefix();
  const tagEncodeParamEx& r = *currentEncodeParam_;
  defaults.setInteger(currentFormatID_, b + QStringLiteral("/LastUsedFormatID"));
  auto put = [&](const char* key, qint64 value) {
    defaults.setInteger(value, b + QLatin1String(key));
  };
  put("LastUsedEnc/FourCC", r.dwFourCC);
  put("LastUsedEnc/VideoDisable", r.bVideoDisable);
  put("LastUsedEnc/AudioDisable", r.bAudioDisable);
  put("LastUsedEnc/VideoFourCC", r.video.dwFourCC);
  put("LastUsedEnc/VideoWidth", r.video.nWidth);
  put("LastUsedEnc/VideoHeight", r.video.nHeight);
  // Cuts the rate to two decimals; the 0.001 added first keeps a value stored slightly below its
  // decimal from losing a hundredth. 29.97 becomes 2997.1, then 2997, then 29.97, while 23.976
  // ends as 23.97.
  defaults.setDouble(std::trunc((r.video.dFrameRate + 0.001) * 100.0) / 100.0,
                     b + QStringLiteral("LastUsedEnc/VideoFramerate"));
  put("LastUsedEnc/VideoBitrate", r.video.nBitrate);
  put("LastUsedEnc/AudioFourCC", r.audio.dwFourCC);
  put("LastUsedEnc/AudioSampleRate", r.audio.nSampleRate);
  put("LastUsedEnc/AudioChnanel", r.audio.nChannels);
  put("LastUsedEnc/AudioBitrate", r.audio.nBitrate);
  defaults.setBool(r.bUse2Dto3D != 0, b + QStringLiteral("LastUsedEnc/bUse2Dto3D"));
  put("LastUsedEnc/type2Dto3D", r.type2Dto3D);
  put("LastUsedEnc/offset2Dto3D", r.offset2Dto3D);
  put("LastUsedEnc/EncAutoFlag", r.encAutoFlag);
}

// ---- choosing and editing ------------------------------------------------------------

void EnCodecParamsManager::selectedFormatForID(int formatId) {
  // Choosing the current format again does nothing, so edits already made to its record survive.
  if (formatId < 0 || formatId == currentFormatID_) return;
  const FormatItemPtr item = catalogue().formatItemForID(formatId);
  if (!item) return;
  currentFormatID_ = formatId;
  item->getDefaultSettings(currentEncodeParam_.get());
  saveUserDefineEncodeParam();
  // Told last, so a delegate that reads the manager from this call finds the new id and record.
  if (delegate_) delegate_->changedCurrentForamt(item);
}

// Once beginAddCustomFormat has been sent, each return path also sends endAddCustomFormat, even
// when the format is unknown or no window could be made.
void EnCodecParamsManager::editFormatForID(int formatId, bool isAudio) {
  (void)isAudio;
  if (formatId < 0) return;
  if (delegate_) delegate_->beginAddCustomFormat();
  DAZGaCollectManager::sendCollect(QStringLiteral("Format Selector"),
                                   QStringLiteral("create custom action"));

  const FormatItemPtr item = catalogue().formatItemForID(formatId);
  if (delegate_) {
    const QString video = delegate_->defaultVideoFourCC();
    if (!video.isNull()) currentEncodeParam_->video.dwFourCC = StringToFourCC(video);
    const QString audio = delegate_->defaultAudeoFourCC();
    if (!audio.isNull()) currentEncodeParam_->audio.dwFourCC = StringToFourCC(audio);
  }
  // Editing the current format keeps its record, so the window opens on the values last used;
  // another format starts from its defaults.
  if (item && formatId != currentFormatID_) {
    currentFormatID_ = formatId;
    item->getDefaultSettings(currentEncodeParam_.get());
    if (delegate_) delegate_->changedCurrentForamt(item);
  }

  if (item) {
    std::unique_ptr<EncodeSettingsWindow> window = windowFactory() ? windowFactory()() : nullptr;
    if (!window) {
      IM_Logger::share().error("%s: no encoding settings window is available", __func__);
    } else {
      // Must be set before runModal, because willDoneIfContinue reads the title and format through
      // it; it is cleared afterwards since the window is destroyed at the end of this block.
      encSettingWindowCtl_ = window.get();
      window->setDelegate(this);
      window->setFormatItem(item, currentEncodeParam_.get());
      const int code = window->runModal();
      if (code == EncodeSettingsWindow::kStopCode && window->encodeParam()) {
        copyRecord(*window->encodeParam(), currentEncodeParam_.get());
        // With custom input the values become a catalogue format of their own; otherwise they only
        // change the current record and are stored as the last used ones.
        if (window->hasCustomInput()) {
          saveCustomeFormat(item, window->title());
        } else {
          saveUserDefineEncodeParam();
          if (delegate_) delegate_->changedCurrentParam(item);
        }
      }
      window->setDelegate(nullptr);
      encSettingWindowCtl_ = nullptr;
    }
  }
  if (delegate_) delegate_->endAddCustomFormat();
}

void EnCodecParamsManager::saveCustomeFormat(const FormatItemPtr& item, const QString& name) {
  FormatItemPtr added;
  try {
    // If the catalogue throws or returns no entry, the current id stays, while the record already
    // holds the values taken from the window.
    added = catalogue().addCustomFormatFromItem(item, name, currentEncodeParam_.get(), QVariant());
  } catch (const std::exception& e) {
    IM_Logger::share().error("Exception raised when saving custom format:%s", e.what());
    return;
  }
  if (!added) return;
  currentFormatID_ = added->iD();
  saveUserDefineEncodeParam();
  if (delegate_ && delegate_->answersAddCustomFormatSuccessed()) {
    catalogue().setRecentlyFormatForID(added->iD());
    delegate_->addCustomFormatSuccessed(added->iD());
  }
  if (delegate_) delegate_->changedCurrentForamt(added);
}

void EnCodecParamsManager::deleteCustomFormatForID(int formatId) {
  catalogue().deleteCustomFormatWithId(formatId);
}

// Decides whether the window's title may name a custom format: an empty title is refused silently,
// one already in use with a warning.
void EnCodecParamsManager::willDoneIfContinue(bool* isContinue) {
  if (!isContinue) return;
  const QString title = encSettingWindowCtl_ ? encSettingWindowCtl_->title() : QString();
  const FormatItemPtr format =
      encSettingWindowCtl_ ? encSettingWindowCtl_->curFormatItem() : nullptr;
  if (title.isEmpty()) {
    *isContinue = false;
    return;
  }
  const bool custom = format && format->isCustomFormat();
  // A custom format under edit may keep its own title: "A-custom0" can be saved again as
  // "A-custom0". A catalogue entry titled "A" cannot lend its title to the custom format made from
  // it.
  if (catalogue().formatItemForTitle(title) && (!custom || title != format->title())) {
    const QString text = platform::LocalizedString(
        QStringLiteral("An item with the same name already exists, please use a different name."));
    const QRect frame = encSettingWindowCtl_ ? encSettingWindowCtl_->frame() : QRect();
    if (messageHook())
      messageHook()(text, frame);
    else
      IM_Logger::share().error(text);
    *isContinue = false;
    return;
  }
  // Only a format made from a catalogue entry is counted; saving an existing custom one sends no
  // event.
  if (format && !custom)
    DAZGaCollectManager::sendCollect(QStringLiteral("Format Selector"),
                                     QStringLiteral("Create custom done"), displayName(*format),
                                     QStringLiteral("0"));
  *isContinue = true;
}

// ---- questions -----------------------------------------------------------------------

int EnCodecParamsManager::currentCategoryID() const {
  const FormatItemPtr item = currentItem();
  return item ? item->categoryid() : -1;
}

bool EnCodecParamsManager::currentFormatIsHttpMP4() const {
  const FormatItemPtr item = currentItem();
  // The leading :: picks the free function; without it the name would find this method, which
  // takes no argument.
  return item && ::currentFormatIsHttpMP4(item->title());
}

int EnCodecParamsManager::defaultFormatID() const {
  const FormatItemPtr item = catalogue().defaultFormatItem();
  return item ? item->iD() : -1;
}

int EnCodecParamsManager::defaultCategoryID() const {
  const FormatItemPtr item = catalogue().defaultFormatItem();
  return item ? item->categoryid() : -1;
}

QString EnCodecParamsManager::currentFormatName() const {
  const FormatItemPtr item = currentItem();
  if (!item || (item->categoryid() != 1 && item->formalCategoryid() != 1)) return QString();
  // An entry that has a formal title uses it, even an empty one.
  QString name = item->formalTitle().isNull() ? item->title() : item->formalTitle();
  // "My Phone, Big" becomes "myphone-big".
  return name.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('-')).toLower();
}

QString EnCodecParamsManager::currentDeviceName() const {
  const FormatItemPtr item = currentItem();
  if (!item || item->deviceId().isNull()) return QString();
  return item->deviceId().toLower();
}
