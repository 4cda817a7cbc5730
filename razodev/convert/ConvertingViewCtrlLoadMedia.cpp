// Loading media into the conversion list: the import sheet and thumbnails.
#include "ConvertingViewCtrl.h"

void ConvertingViewCtrl::initMediaLoader() {}
void ConvertingViewCtrl::loaderFiles() {}
void ConvertingViewCtrl::loaderDragFiles(const QStringList& paths) { (void)paths; }
void ConvertingViewCtrl::loaderDVDFilePath(const QString& path) { (void)path; }
void ConvertingViewCtrl::LoaderDVDWithType(int importType) { (void)importType; }
void ConvertingViewCtrl::loadMediaFromMediaAdderInfos(const QVariantList& infos) { (void)infos; }
void ConvertingViewCtrl::loadItemsWithThumbmail(const IM_MediaItemList& items) { loadItems(items); }
void ConvertingViewCtrl::loadItems(const IM_MediaItemList& items) { addMediaFiles(items); }
