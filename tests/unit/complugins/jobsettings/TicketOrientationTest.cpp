// The job ticket's effective orientation, from the DEVMODE and an example printer's data model.
#include "jobsettings/PageRotation.h"

#include "DevmodeImage.h"
#include "NullApplicationFeatureServices.h"
#include "TestFiles.h"

#include "host/PrinterInstaller.h"
#include "platform/State.h"
#include "t2core/DataModelCodes.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelLibraryImport.h"
#include "t2core/DataModelManager.h"
#include "t2core/DataModelServices.h"
#include "t2util/DataModelIds.h"
#include "t2util/PrintDriver.h"
#include "t2util/Printer.h"
#include "t2util/ProductStringLoader.h"

#include <gtest/gtest.h>

#include <memory>

using namespace DataModelIds;

namespace {

TEST(TicketOrientation, TheDevmodesOrientationTurnedForNupAndBooklet)
{
    testfiles::TempFolder state;
    platform::SetStateDirectory(state.String());
    {
        const host::PrinterInstaller::Installed installed =
            host::PrinterInstaller::Install(RENPS_SOURCE_DIR "/examples/printers/family-8432-basic");
        Printer printer{CXString(installed.printerName)};
        ProductStringLoader strings;
        NullApplicationFeatureServices services;
        const CXString dataFile = PrintDriver::GetTalvoDriverDataFilePathFromHandle(printer.GetHandle());
        std::unique_ptr<DataModelManager> model = DelayImports::DataModelLibrary().Models().CreateDataModelManager(
            DataModelCodes::SETTINGS_SCOPE_DOCUMENT, dataFile, &strings, &services, false, true);
        model->PopulateFromSourceData({});
        DataModelFeatureServices& features = model->GetFeatureServices();

        DevmodeImage devmode;
        struct Case {
            const char* name;
            short orientation;
            int nup;
            bool booklet;
            int expected;
        } cases[] = {
            {"portrait", 1, VAL_NUP_1, false, VAL_ORIENTATION_PORTRAIT},
            {"landscape", 2, VAL_NUP_1, false, VAL_ORIENTATION_LANDSCAPE},
            {"portrait 2-up", 1, VAL_NUP_2, false, VAL_ORIENTATION_LANDSCAPE},
            {"landscape 6-up", 2, VAL_NUP_6, false, VAL_ORIENTATION_PORTRAIT},
            {"landscape booklet", 2, VAL_NUP_1, true, VAL_ORIENTATION_PORTRAIT},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            devmode.Get()->dmOrientation = c.orientation;
            features.GetRootListOfFeatures().GetBooleanFeature(FeatureIdWithContext{FEAT_BOOKLET}).SetValue(false);
            features.GetOptionFeatureByContext(FeatureIdWithContext{FEAT_PAGES_PER_SHEET})
                .SetValue(ValueId(static_cast<tagValueEnum>(c.nup)));
            features.GetRootListOfFeatures().GetBooleanFeature(FeatureIdWithContext{FEAT_BOOKLET}).SetValue(c.booklet);
            EXPECT_EQ(GetTicketEffectiveOrientation(*devmode.Get(), features), c.expected);
        }
    }
    platform::SetStateDirectory("");
}

}  // namespace
