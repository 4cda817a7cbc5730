/*
 * Gives the interface's virtual destructor its one definition, outside the header.
 */
#include "ExportProgressWndCtl.h"

ExportProgressWndCtl::~ExportProgressWndCtl() = default;
