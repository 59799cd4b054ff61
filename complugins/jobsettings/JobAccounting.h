// The job's accounting data: whether accounting is on for the job and the values it sends. The
// accounting rules come with their own work; until then no job is accounted: the answer is false,
// the mode VAL_UNSPECIFIED and every value empty.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

class XDevmode;
class XOemPdev;

// mode: the accounting mode (VAL_ACCOUNTING_...); accountType the account type; text the third
// account text; maskedFirst and maskedSecond the masked user id and the masked third text.
bool GetJobAccountingData(HANDLE printer, void* unused, XOemPdev& pdev, XDevmode& settings, int& mode, CXString& userId,
                          CXString& accountId, int& accountType, CXString& text, ByteBuffer& maskedFirst,
                          ByteBuffer& maskedSecond);
