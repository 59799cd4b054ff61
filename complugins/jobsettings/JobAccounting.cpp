#include "jobsettings/JobAccounting.h"

#include "t2util/DataModelIds.h"

bool GetJobAccountingData(HANDLE, void*, XOemPdev&, XDevmode&, int& mode, CXString& userId, CXString& accountId,
                          int& accountType, CXString& text, ByteBuffer& maskedFirst, ByteBuffer& maskedSecond)
{
    mode = DataModelIds::VAL_UNSPECIFIED;
    accountType = DataModelIds::VAL_UNSPECIFIED;
    userId = CXString();
    accountId = CXString();
    text = CXString();
    maskedFirst = ByteBuffer();
    maskedSecond = ByteBuffer();
    return false;
}
