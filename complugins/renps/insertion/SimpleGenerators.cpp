/*
 * Lets a secure job whose mode waives the passcode go ahead at once; other jobs go through
 * RequireHeldJobPasscode, which throws when a held one has none.
 */
#include "renps/insertion/SimpleGenerators.h"

#include "devmode/XDevmode.h"

using namespace DataModelIds;

void RequireHeldJobPasscodeUnlessWaived(TPSInsertionCode& code, XOemPdev& pdev, XDevmode& settings,
                                        const char16_t* method)
{
    if (code.GetJobData().jobType == VAL_JOB_TYPE_SECURE &&
        settings.GetOptionValueFromAttributeBytes(FEAT_SECURE_PRINT_MODE) == VAL_SECURE_PRINT_WITHOUT_PASSCODE)
        return;
    code.RequireHeldJobPasscode(pdev, settings, method);
}
