// The printer as the ticket model's first data source: its configuration becomes the model's
// device settings, the items the model has; a printer without a configuration changes nothing.

#include "RenBaseTestSupport.h"
#include "TicketTestSupport.h"

#include "t2coms/DeviceInterface.h"
#include "t2util/DataModelIds.h"

#include <gtest/gtest.h>

namespace {

using namespace DataModelIds;
using renbasetest::TicketModel;

const char* const kDeviceModel = R"(
    {"feature": "FEAT_DEVICE_SETTINGS", "type": "collection", "features": [
      {"feature": "FEAT_HARD_DISK", "type": "option", "values": ["VAL_HARD_DISK_INSTALLED", 8314]},
      {"feature": "FEAT_TICKET_TRIM_SIZE", "type": "boolean", "default": false}]}
)";

TEST(DeviceInterface, ThePrintersConfigurationBecomesTheModelsDeviceSettings)
{
    renbasetest::JobPrinters printers;
    renbasetest::PrinterSetup setup;
    AttributeBytesIndexedList configuration;
    configuration.SetOptionValue(FEAT_HARD_DISK, VAL_HARD_DISK_INSTALLED);
    configuration.SetBooleanValue(FEAT_TICKET_TRIM_SIZE, true);
    configuration.SetIntegerValue(FEAT_PRINTER_MEMORY, 512);  // the model has no such item
    setup.configuration.SetCollection(FEAT_DEVICE_SETTINGS, configuration);
    const HANDLE printer = printers.Add(u"Configured", setup);
    DeviceInterface device(u"Configured", CXString(), printer, 0, 0, nullptr, nullptr, CXString(), CXString(), false);
    TicketModel model(kDeviceModel, {&device});
    EXPECT_EQ(model.Option({FEAT_DEVICE_SETTINGS, FEAT_HARD_DISK}), VAL_HARD_DISK_INSTALLED);
    EXPECT_TRUE(
        model.Root().GetBooleanFeature(renbasetest::At({FEAT_DEVICE_SETTINGS, FEAT_TICKET_TRIM_SIZE})).GetValue());

    const HANDLE bare = printers.Add(u"Bare");
    DeviceInterface none(u"Bare", CXString(), bare, 0, 0, nullptr, nullptr, CXString(), CXString(), false);
    TicketModel unchanged(kDeviceModel, {&none});
    EXPECT_EQ(unchanged.Option({FEAT_DEVICE_SETTINGS, FEAT_HARD_DISK}), VAL_UNSPECIFIED);
    EXPECT_FALSE(unchanged.Specified({FEAT_DEVICE_SETTINGS, FEAT_HARD_DISK}));
}

}  // namespace
