#pragma once
// The main window's "uploadlog" command: a page asks to attach a file to a
// support ticket. Only the file the user chose in that page's chooser is
// ever sent; the window hands it over under "upload_file" ("" when the page
// named any other file), and the ticket under "ovp_ticket_id".

#include <QVariantMap>

namespace OVHPPageUpload {

inline constexpr char kUploadFileKey[] = "upload_file";
inline constexpr char kTicketKey[] = "ovp_ticket_id";

// Queues the upload on the shared uploader; false, and nothing sent, when
// there is no accepted file, no ticket or no address.
bool uploadLog(const QVariantMap& command);

}  // namespace OVHPPageUpload
