/*
 * Defines the page interface's virtual destructor outside the header, once.
 */
#include "ModulePage.h"

ModulePage::~ModulePage() = default;
