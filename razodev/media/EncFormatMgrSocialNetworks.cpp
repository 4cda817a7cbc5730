/*
 * Looks up upload format ids in two fixed tables; the manager argument is not consulted, and an
 * index out of range gives -1.
 */
#include "EncFormatMgrSocialNetworks.h"

namespace {
constexpr int kSiteFormats[3] = {84, 85, 86};
constexpr int kQualityFormats[3][3] = {
    {100063, 100061, 100062},   // YouTube
    {100066, 100064, 100065},   // Facebook
    {100069, 100067, 100068},   // Vimeo
};
}  // namespace

int socialNetworksFormat(const EncFormatMgr& manager, int site) {
  (void)manager;
  return site >= 0 && site < 3 ? kSiteFormats[site] : -1;
}

int socialNetworksFormat(const EncFormatMgr& manager, int site, int quality) {
  (void)manager;
  if (site < 0 || site >= 3 || quality < 0 || quality >= 3) return -1;
  // Site 1 with quality 2 gives 100065.
  return kQualityFormats[site][quality];
}
