// The job's accounting data: whether the printer accounts the job, and the user id, account id,
// account type and texts it is sent with, from the PDEV (where an application put them) or from the
// printer's device settings.
#pragma once

#include "platform/WinTypes.h"
#include "t2util/ByteBuffer.h"
#include "t2util/CXString.h"

class AttributeBytesIndexedList;
class XDevmode;
class XOemPdev;

// True when accounting data is to be sent with the job. mode receives the accounting mode of the
// device settings (VAL_UNSPECIFIED when off), accountType an account-type value (VAL_UNSPECIFIED
// unless the mode takes it through the PDEV). The second and third texts are never returned in
// clear: each comes back encrypted with the printer's TalvoSimple1 scheme into its masked buffer
// when the device settings mask it, and not at all otherwise (the buffer stays as given). Off:
// user and account ids emptied, the texts and buffers untouched. Failures of the device settings
// or of the encryption pass to the caller.
bool GetJobAccountingData(HANDLE printer, void* reserved, XOemPdev& pdev, XDevmode& settings, int& mode,
                          CXString& userId, CXString& accountId, int& accountType, CXString& text,
                          ByteBuffer& firstMaskedText, ByteBuffer& secondMaskedText);

// Whether the job's own (the PDEV's) values apply for the accounting kind of the device settings
// (the FEAT_DEVICE_SETTINGS collection): always for all jobs; for colour accounting unless the job
// is black and white; for fax accounting when it is a fax.
bool IsAccountingApplicable(const AttributeBytesIndexedList& deviceSettings, XDevmode& settings);
