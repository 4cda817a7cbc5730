/*
 * Defines the destructor out of line, with its default behaviour.
 */
#include "ConvertModulePage.h"

ConvertModulePage::~ConvertModulePage() = default;
