#pragma once
// The catalogue's formats for uploads to the sharing sites: site 0 YouTube,
// 1 Facebook, 2 Vimeo; quality 0 standard, 1 HD, 2 full HD.

#include "EncFormatMgr.h"

// 84, 85, 86 for the three sites; -1 for any other site.
int socialNetworksFormat(const EncFormatMgr& manager, int site);
// The site's format of that quality (100061–100069); -1 for any other site or quality.
int socialNetworksFormat(const EncFormatMgr& manager, int site, int quality);
