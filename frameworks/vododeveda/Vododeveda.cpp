#include "Vododeveda.h"

#include <QMutex>

namespace {
QMutex g_lock;
QString g_addToiTunesKey;
QString g_openChapterKey;
QString g_keepMetadataKey;

void store(QString& slot, const QString& key) {
  QMutexLocker l(&g_lock);
  slot = key;
}
QString load(const QString& slot) {
  QMutexLocker l(&g_lock);
  return slot;
}
}  // namespace

void Vododeveda::setUserDefaultsConvertedAddFilesToiTunesKey(const QString& key) { store(g_addToiTunesKey, key); }
void Vododeveda::setUserDefaultsConvertedOpenChapterOfDvdKey(const QString& key) { store(g_openChapterKey, key); }
void Vododeveda::setUserDefaultsConvertedKeepMediaMetadataKey(const QString& key) { store(g_keepMetadataKey, key); }
QString Vododeveda::userDefaultsConvertedAddFilesToiTunesKey() { return load(g_addToiTunesKey); }
QString Vododeveda::userDefaultsConvertedOpenChapterOfDvdKey() { return load(g_openChapterKey); }
QString Vododeveda::userDefaultsConvertedKeepMediaMetadataKey() { return load(g_keepMetadataKey); }
