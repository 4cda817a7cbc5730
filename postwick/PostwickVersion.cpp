/*
 * Defines the library's exported constants; the extern declarations in the included header give
 * these const objects external linkage.
 */
#include "AuthNUploadObj.h"

extern "C" {
const unsigned char IID_IRavelport[16] = {0x2b, 0x61, 0x50, 0xb2, 0x8d, 0x97, 0xab, 0x41,
                                          0x98, 0x16, 0x93, 0xf0, 0x22, 0xc1, 0xb9, 0xe6};
const double PostwickVersionNumber = 1.0;
const unsigned char PostwickVersionString[] = "@(#)PROGRAM:Postwick  PROJECT:Postwick-1\n";
}
