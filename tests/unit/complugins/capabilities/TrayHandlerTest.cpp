// The tray mappings: the stored table in the printer's data (compressed, with its CRC), its
// refusal when damaged, the questions over it, and the device's bins merged in.
#include "capabilities/TrayHandler.h"

#include "capabilities/MSDeviceCapabilities.h"
#include "capabilities/TrayMappingTable.h"

#include "CapabilityTestSupport.h"
#include "TestPrinter.h"

#include "platform/Registry.h"
#include "t2core/DataModelFeatureServices.h"
#include "t2core/DataModelServicesProvider.h"
#include "t2util/CabCompressedBuffer.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/Printer.h"
#include "t2util/ProductStringLoader.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace DataModelIds;

class TrayHandlerTest : public ::testing::Test {
protected:
    void Store(const ByteBuffer& table, std::uint32_t crc)
    {
        Printer printer(printer_.Handle());
        printer.NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
            CXString(TrayHandler::kTableValue), REG_BINARY, table.data(), static_cast<DWORD>(table.size()));
        StoreCrc(crc);
    }
    void StoreCrc(std::uint32_t crc)
    {
        std::uint8_t bytes[4];
        LittleEndian::WriteU32(bytes, 4, 0, crc);
        Printer(printer_.Handle())
            .NextGen_cannot_use_SetPrinterData_use_SetPrinterDataMandatoryWrapper_in_Printer_class_instead(
                CXString(TrayHandler::kCrcValue), REG_DWORD, bytes, 4);
    }
    // A sound table stored as the handler stores one.
    void StoreTable(const TrayMappingTable& table)
    {
        const ByteBuffer block = table.Encode();
        Store(CabCompressedBuffer::CompressBuffer(block, -1), TrayMappingTable::ComputeCrc(block));
    }
    static TrayMappingTable Office()
    {
        TrayMappingTable table;
        table.name = CXString(u"Office");
        table.entries = {{1, CXString(u"TRAY_1"), CXString(u"Letterhead")},
                         {2, CXString(u"TRAY_2"), CXString(u"Plain")},
                         {3, CXString(u"TRAY_1"), CXString(u"Letterhead again")},
                         {15, CXString(u"TRAY_2"), CXString(u"Not automatic")},
                         {9, CXString(u"NO_SUCH_TRAY"), CXString(u"Nameless")}};
        return table;
    }

    testfiles::TestPrinter printer_;
    ProductStringLoader strings_{{}, {{VAL_TRAY_AUTO_SELECT, CXString(u"Automatic")}}};
};

TEST_F(TrayHandlerTest, SavedMappingsAreAZlibBlockWithTheirCrcAndLoadBack)
{
    MSDeviceCapabilities capabilities;
    TrayHandler writer(&strings_, nullptr, printer_.Handle(), &capabilities);
    ASSERT_TRUE(writer.SetTrayMappings(CXString(u"Office"), {captest::Bin(1, VAL_TRAY_1, u"Letterhead"),
                                                             captest::Bin(260, VAL_TRAY_2, u"Plain")}));
    EXPECT_TRUE(capabilities.IsStoringSuspended()) << "the reader's suspension is given back";

    // The stored block, inflated by zlib itself: its layout and CRC.
    Printer printer(printer_.Handle());
    ASSERT_TRUE(printer.NextGen_cannot_use_GetPrinterData_use_GetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        CXString(TrayHandler::kTableValue)));
    EXPECT_EQ(printer.GetPrinterDataType(), REG_BINARY);
    const ByteBuffer stored = printer.GetPrinterDataBuffer();
    std::vector<Bytef> block(524 + 2 * 178 + 16);
    uLongf length = static_cast<uLongf>(block.size());
    ASSERT_EQ(uncompress(block.data(), &length, stored.data(), static_cast<uLong>(stored.size())), Z_OK);
    ASSERT_EQ(length, 524u + 2 * 178);
    EXPECT_EQ(LittleEndian::ReadU32(block.data(), length, 4), 2u);
    EXPECT_EQ(LittleEndian::ReadU16(block.data(), length, 8), u'O');
    EXPECT_EQ(LittleEndian::ReadU32(block.data(), length, 520), 1u);
    EXPECT_EQ(LittleEndian::ReadU16(block.data(), length, 524 + 178), 260);
    EXPECT_EQ(LittleEndian::ReadU16(block.data(), length, 524 + 178 + 2), u'T') << "TRAY_2";
    EXPECT_EQ(LittleEndian::ReadU16(block.data(), length, 524 + 178 + 130), u'P') << "Plain";
    const std::uint32_t crc = LittleEndian::ReadU32(block.data(), length, 0);
    LittleEndian::WriteU32(block.data(), length, 0, 0);
    EXPECT_EQ(crc, static_cast<std::uint32_t>(crc32(0x534B47AE, block.data(), static_cast<uInt>(length))));
    ASSERT_TRUE(printer.NextGen_cannot_use_GetPrinterData_use_GetPrinterDataMandatoryWrapper_in_Printer_class_instead(
        CXString(TrayHandler::kCrcValue)));
    EXPECT_EQ(printer.GetPrinterDataType(), REG_DWORD);
    EXPECT_EQ(LittleEndian::ReadU32(printer.GetPrinterDataPtr(), 4, 0), crc);

    TrayHandler reader(&strings_, nullptr, printer_.Handle(), nullptr);
    EXPECT_TRUE(reader.IsTrayMappingEnabled());
    EXPECT_EQ(reader.GetTrayMappingName(), CXString(u"Office"));
    EXPECT_EQ(reader.GetTableCrc(), crc);
    std::vector<_tag_InputBinRec> mapped;
    reader.GetMappedTrays(mapped);
    ASSERT_EQ(mapped.size(), 2u);
    EXPECT_EQ(mapped[1].bin, 260);
    EXPECT_EQ(mapped[1].trayValue, VAL_TRAY_2);
    EXPECT_EQ(CapabilityBlobs::GetText(mapped[1].name), CXString(u"Plain"));

    TrayHandler invalid(&strings_, nullptr, nullptr, nullptr);
    EXPECT_FALSE(invalid.SaveTrayMappings(CXString(u"Nowhere")));
}

TEST_F(TrayHandlerTest, TheQuestionsAnswerFromTheTableAndTheAddedMappings)
{
    StoreTable(Office());
    TrayHandler handler(&strings_, nullptr, printer_.Handle(), nullptr);
    // The table is read by the first question; a mapping added before would stop the reading.
    ASSERT_TRUE(handler.IsTrayMappingEnabled());
    handler.SetMsTrayId(ValueId(VAL_TRAY_3), 261, CXString(u"Added"));
    handler.SetMsTrayIdDefaultName(ValueId(VAL_TRAY_AUTO_SELECT), 262);
    struct Case {
        const char* name;
        std::function<std::string()> ask;
        std::string expected;
    };
    const Case cases[] = {
        {"the first entry's bin of a tray", [&] { return std::to_string(handler.GetMsTrayId(ValueId(VAL_TRAY_1), false)); },
         "1"},
        {"skipping the table", [&] { return std::to_string(handler.GetMsTrayId(ValueId(VAL_TRAY_3), true)); }, "261"},
        {"no bin", [&] { return std::to_string(handler.GetMsTrayId(ValueId(VAL_TRAY_4), false)); }, "0"},
        {"bin 15 is automatic whatever the table says",
         [&] { return std::to_string(handler.GetTrayValueId(15).GetNumber()); }, "7165"},
        {"a mapped bin", [&] { return std::to_string(handler.GetTrayValueId(2).GetNumber()); }, "7154"},
        {"an added bin", [&] { return std::to_string(handler.GetTrayValueId(261).GetNumber()); }, "7155"},
        {"an unknown tray text is automatic", [&] { return std::to_string(handler.GetTrayValueId(9).GetNumber()); },
         "7165"},
        {"an unmapped bin", [&] { return std::to_string(handler.GetTrayValueId(77).GetNumber()); }, "7165"},
        {"an unmapped bin's enum", [&] { return std::to_string(handler.GetTrayEnum(77)); }, "5001"},
        {"the last entry's name of a tray", [&] { return handler.GetTrayName(ValueId(VAL_TRAY_1), false).ToUtf8(); },
         "Letterhead again"},
        {"an added mapping's name", [&] { return handler.GetTrayName(ValueId(VAL_TRAY_3), true).ToUtf8(); }, "Added"},
        {"the product's name", [&] { return handler.GetMsTrayName(262).ToUtf8(); }, "Automatic"},
        {"a bin's name", [&] { return handler.GetMsTrayName(3).ToUtf8(); }, "Letterhead again"},
        {"a tray's display string", [&] { return handler.GetTrayName(ValueId(VAL_TRAY_4), true).ToUtf8(); }, "Tray 4"},
        {"the description", [&] { return handler.GetTrayMappingDescription(2).ToUtf8(); },
         "\"Plain\" (2) is mapped to \"TRAY_2\""},
        {"no description", [&] { return handler.GetTrayMappingDescription(7).ToUtf8(); }, "Unmapped (7)"},
        {"bin 15 is mapped", [&] { return std::to_string(handler.IsMsTrayIdMapped(15)); }, "1"},
        {"bin 261 is mapped", [&] { return std::to_string(handler.IsMsTrayIdMapped(261)); }, "1"},
        {"bin 8 is not", [&] { return std::to_string(handler.IsMsTrayIdMapped(8)); }, "0"},
        {"automatic is mapped", [&] { return std::to_string(handler.IsTrayValueMapped(ValueId(VAL_TRAY_AUTO_SELECT))); },
         "1"},
        {"tray 4 is not", [&] { return std::to_string(handler.IsTrayValueMapped(ValueId(VAL_TRAY_4))); }, "0"},
        {"no tray is a media type", [&] { return std::to_string(handler.IsTrayMediaType(ValueId(VAL_TRAY_1))); }, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ask(), c.expected);
    }
    handler.ClearMappings();
    EXPECT_EQ(handler.GetMsTrayId(ValueId(VAL_TRAY_3), true), 0) << "the added mappings go";
    EXPECT_EQ(handler.GetMsTrayId(ValueId(VAL_TRAY_1), false), 1) << "the table stays";
}

TEST_F(TrayHandlerTest, DamagedDisabledOrChangedTablesCountAsNone)
{
    const ByteBuffer block = Office().Encode();
    const std::uint32_t crc = TrayMappingTable::ComputeCrc(block);
    const auto withCount = [&](std::uint32_t count) {
        ByteBuffer b = block;
        LittleEndian::WriteU32(b.data(), b.size(), 4, count);
        return b;
    };
    TrayMappingTable disabled = Office();
    disabled.enabled = false;
    const ByteBuffer disabledBlock = disabled.Encode();
    struct Case {
        const char* name;
        ByteBuffer stored;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"not compressed", block, crc},
        {"cut short", ByteBuffer(CabCompressedBuffer::CompressBuffer(block, -1).data(), 30), crc},
        {"smaller than its header", CabCompressedBuffer::CompressBuffer(ByteBuffer(block.data(), 300), -1), crc},
        {"one entry more than it holds", CabCompressedBuffer::CompressBuffer(withCount(6), -1),
         TrayMappingTable::ComputeCrc(withCount(6))},
        {"a count far past the end", CabCompressedBuffer::CompressBuffer(withCount(0xFFFFFFFFu), -1),
         TrayMappingTable::ComputeCrc(withCount(0xFFFFFFFFu))},
        {"a byte after the entries", CabCompressedBuffer::CompressBuffer([&] {
             ByteBuffer b = block;
             b.appendByte(0);
             return b;
         }(), -1),
         crc},
        {"a CRC of another table", CabCompressedBuffer::CompressBuffer(block, -1), crc ^ 1},
        {"not enabled, its CRC right", CabCompressedBuffer::CompressBuffer(disabledBlock, -1),
         TrayMappingTable::ComputeCrc(disabledBlock)},
        {"empty", CabCompressedBuffer::CompressBuffer(ByteBuffer(), -1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store(c.stored, c.crc);
        TrayHandler handler(&strings_, nullptr, printer_.Handle(), nullptr);
        EXPECT_FALSE(handler.IsTrayMappingEnabled());
        EXPECT_EQ(handler.GetTableCrc(), 0u);
        EXPECT_EQ(handler.GetTrayMappingName(), CXString());
    }

    // Changing only the stored CRC drops the loaded table at the next question.
    StoreTable(Office());
    TrayHandler handler(&strings_, nullptr, printer_.Handle(), nullptr);
    ASSERT_EQ(handler.GetMsTrayId(ValueId(VAL_TRAY_2), false), 2);
    StoreCrc(crc ^ 0x10);
    EXPECT_EQ(handler.GetMsTrayId(ValueId(VAL_TRAY_2), false), 0);
    EXPECT_EQ(handler.GetTableCrc(), 0u);
}

// The device's bins come from the printer's bin records in the job's DEVMODE, once.
TEST_F(TrayHandlerTest, TheDevicesBinsThatTheTableLacksBecomeAddedMappings)
{
    StoreTable(Office());
    auto devmode = captest::DevmodeWithBlobs(
        {{MSDeviceCapabilities::FAMILY_BINS,
          CapabilityBlobs::WriteBinBlob({captest::Bin(1, VAL_TRAY_4, u"Device upper"),
                                         captest::Bin(257, VAL_TRAY_3, u"Device tray 3"),
                                         captest::Bin(4, VAL_TRAY_BYPASS, u"Device bypass")})}});
    XDevmode reader(captest::AsDevmode(*devmode), devmode->size(), false);
    MSDeviceCapabilities capabilities;
    TrayHandler handler(&strings_, &reader, printer_.Handle(), &capabilities);
    EXPECT_EQ(handler.GetMsTrayId(ValueId(VAL_TRAY_3), true), 257);
    EXPECT_TRUE(handler.IsMerged());
    EXPECT_EQ(handler.GetTrayValueId(4).GetNumber(), VAL_TRAY_BYPASS);
    EXPECT_EQ(handler.GetTrayValueId(1).GetNumber(), VAL_TRAY_1) << "the table's bin 1 wins";
    EXPECT_EQ(handler.GetMsTrayId(ValueId(VAL_TRAY_4), true), 0) << "the device's bin 1 was not taken";
    // The added mappings are named as the handler names trays, not as the records do.
    EXPECT_EQ(handler.GetTrayName(ValueId(VAL_TRAY_3), true), CXString(u"Tray 3"));
}

// Dropping every entry of uninstalled trays keeps them dropped: the table is not read again until
// its CRC changes, nor when it is asked to be reloaded after the trays are installed again.
TEST_F(TrayHandlerTest, TraysOnceUninstalledStayUnmappedUntilTheTableIsReloaded)
{
    StoreTable(Office());

    // A data model whose only tray is tray 4.
    class Features final : public DataModelFeatureServices {
    public:
        std::vector<ValueId> trays{ValueId(VAL_TRAY_4)};
        void RegisterForEvents(IObserver&, int, int) override {}
        void UnregisterForEvents(IObserver&, int, int) override {}
        void BeginMassSet() override {}
        void EndMassSet() override {}
        bool IsInMassSet() const override { return false; }
        bool IsFeatureSupported(const FeatureIdWithContext&, bool) const override { return true; }
        CapabilitiesNode GetCapabilitiesNode(const FeatureIdWithContext&) const override { return {}; }
        ListOfFeaturesRef GetRootListOfFeatures() override { return {}; }
        ListOfFeaturesRef GetSettings(int) override { return {}; }
        OptionFeatureRef GetOptionFeatureByContext(const FeatureIdWithContext&) override { return {}; }
        ListOfValuesSettingsReference GetFeatureValues(const FeatureIdWithContext&) const override
        {
            return ListOfValuesSettingsReference(trays);
        }
        void PublishAllowedValues(const std::vector<ValueId>&, const FeatureIdWithContext&, bool) override {}
        MediaHandler& GetMediaHandler() override { throw std::logic_error("unused"); }
        int GetSettingsScope() const override { return 1; }
        std::unique_ptr<AttributeTranslatorForXml> GetTpifTranslator(int) override { return nullptr; }
        std::unique_ptr<AttributeBytesListTranslator> GetAttributeBytesListTranslator(int, int, int) override
        {
            return nullptr;
        }
    } features;
    class Provider final : public DataModelServicesProvider {
    public:
        explicit Provider(DataModelFeatureServices* services) : services_(services) {}
        DataModelFeatureServices* GetFeatureServices() override { return services_; }

    private:
        DataModelFeatureServices* services_;
    } provider(&features);

    TrayHandler handler(&strings_, nullptr, printer_.Handle(), nullptr);
    handler.SetDataModelInterfaces(nullptr, nullptr, nullptr, &provider);
    ASSERT_TRUE(handler.IsTrayMappingEnabled());
    handler.RemoveUninstalledTrayMappings();
    EXPECT_FALSE(handler.IsTrayMappingEnabled()) << "tray 1 and tray 2 are not installed";
    EXPECT_EQ(handler.GetMsTrayId(ValueId(VAL_TRAY_1), false), 0);
    EXPECT_EQ(handler.GetTrayMappingName(), CXString());

    features.trays = {ValueId(VAL_TRAY_2)};
    handler.ReloadInstalledTrayMappings();
    EXPECT_EQ(handler.GetMsTrayId(ValueId(VAL_TRAY_2), false), 2) << "installed again";
    EXPECT_EQ(handler.GetMsTrayId(ValueId(VAL_TRAY_1), false), 0);
}

}  // namespace
