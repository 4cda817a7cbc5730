#pragma once
// The automatic-field bits of an encode record (kEncAuto* in EngineRecords.h).

#include "EngineRecords.h"

// True when `bit` is set in `mask`.
bool IsAutomaticOfMask(int32_t mask, int32_t bit);
// True when `bit` is set in the record's encAutoFlag; false for a null record.
bool IsAutomaticOfEncParam(const tagEncodeParamEx* param, int32_t bit);
// Sets or clears `bit` in the record's encAutoFlag; nothing for a null record.
void SetAutomaticOfEncParam(tagEncodeParamEx* param, int32_t bit, bool automatic);
