#pragma once
// What a page hears from its import sheet (MediaLoaderCtr). Both calls come
// on the main thread. The controller does not own its delegate: a delegate
// that goes away first sets the controller's delegate to nullptr.

#include <QStringList>
#include <QVariantList>
#include <optional>

#include "IM_MediaItem.h"

class MediaLoaderCtr;

class MediaLoaderCtrDelegate {
 public:
  virtual ~MediaLoaderCtrDelegate() = default;

  // The import has ended. No result (std::nullopt) means nothing was
  // imported (a refusal, a cancelled chooser); an empty list means the load
  // ran and kept nothing. cancelFiles lists what a cancel left unloaded.
  // `ctr` may be nullptr when a page hands itself items.
  virtual void importFileDidEnd(MediaLoaderCtr* ctr, const std::optional<IM_MediaItemList>& result,
                                const std::optional<QVariantList>& cancelFiles) {
    (void)ctr, (void)result, (void)cancelFiles;
  }
  // The loader has started on these sources.
  virtual void mediaLoaderDidStartLoad(MediaLoaderCtr* ctr, const QStringList& files) {
    (void)ctr, (void)files;
  }
};
