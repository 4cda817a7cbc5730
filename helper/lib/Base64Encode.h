#pragma once
// The same Base64 coder as OVFBase64Encode under the other name callers use.

#include "OVFBase64Encode.h"

class Base64Encode : public OVFBase64Encode {};
