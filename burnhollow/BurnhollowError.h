#pragma once
// An error reported by the DVD framework: the domain names the reporting
// class ("MediaISOMaker", "mkisofs", "MediaDVDController"), the code is the
// reporter's own and the user info carries the details under the keys the
// reporter documents.

#include <QString>
#include <QVariantMap>

struct BurnhollowError {
  QString domain;
  int code = 0;
  QVariantMap userInfo;
};
