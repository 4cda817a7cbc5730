/*
 * Tests and changes bits of encAutoFlag; the test on a record goes through IsAutomaticOfMask once
 * the pointer is checked.
 */
#include "EncodeParamAuto.h"

bool IsAutomaticOfMask(int32_t mask, int32_t bit) { return (mask & bit) != 0; }

bool IsAutomaticOfEncParam(const tagEncodeParamEx* param, int32_t bit) {
  return param && IsAutomaticOfMask(param->encAutoFlag, bit);
}

void SetAutomaticOfEncParam(tagEncodeParamEx* param, int32_t bit, bool automatic) {
  if (!param) return;
  if (automatic) param->encAutoFlag |= bit;
  else param->encAutoFlag &= ~bit;
}
