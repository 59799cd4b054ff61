// Fuzz target for the LAN-fax client's escapes: the recipients buffer (a DWORD count, then
// 102-byte records) and the options record, which any application on the machine may send, and
// the fax attribute lines made of them in both dialects. The input is a selector byte, a 16-bit
// length of the recipients input, that input and the options input.
// Contract: never a crash, nothing read outside the buffers; a buffer is taken only when its count
// fits it; the records read are no more than the buffer holds, their texts within their fields;
// every line made is one line ending in a line feed, with no other control character, and its
// quotes the format's own (a value inside them may hold any other text: it cannot leave its line).
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "features/LanFaxVerticalFeature.h"
#include "pdev/XOemPdev.h"
#include "renps/queue/InsertionQueue.h"
#include "renps/queue/PdlInsertion.h"

#include "DevmodeImage.h"
#include "FuzzPrinter.h"

#include "t2util/AttributeBytesIndexedList.h"
#include "t2util/DataModelIds.h"
#include "t2util/LittleEndian.h"
#include "t2util/PersistentAttributes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace {

using namespace DataModelIds;

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "LAN-fax recipients fuzz: %s\n", what);
    std::abort();
}

// A printer of the run's own (its device settings are asked for the e-mail notification).
HANDLE FuzzPrinter()
{
    static const HANDLE printer = [] {
        const HANDLE opened = fuzzprinter::InstallFuzzPrinter("renps-fuzz-lanfax");
        if (opened == nullptr)
            Broken("the fuzz printer does not open");
        return opened;
    }();
    return printer;
}

// The settings of a fax job, and of one whose copy mode asks for the language switch.
DevmodeImage& FaxDevmode(bool languageSwitch)
{
    static auto make = [](bool withSwitch) {
        DevmodeImage image = PluginDevmode();
        AttributeBytesIndexedList docProp;
        docProp.SetOptionValue(FEAT_JOB_TYPE, VAL_JOB_TYPE_FAX);
        if (withSwitch)
            docProp.SetOptionValue(FEAT_COPY_MODE, VAL_COPY_MODE_PROOF);
        PersistentAttributes document;
        document.SetAttributeBytesListForNameSpace(PersistentAttributes::GetDataModelDocPropNameSpaceId(), docProp);
        XDevmode writer(image.Get(), image.Size(), false);
        writer.SetPropertyAndWrite(OemDevmode::DMBAG_DOCPROP_ATTRIBUTES, document.GetPersistentAttributesState());
        return image;
    };
    static DevmodeImage plain = make(false);
    static DevmodeImage proof = make(true);
    return languageSwitch ? proof : plain;
}

void CheckLine(const PdlInsertion& record)
{
    const std::string_view line(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
    if (line.empty() || line.back() != '\n')
        Broken("a fax line does not end in a line feed");
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F)
            Broken("a fax line holds a control character");
    }
    std::size_t quotes = 0;
    for (const char c : line)
        quotes += c == '"' ? 1 : 0;
    if (quotes != 0 && quotes != 2)
        Broken("a client value brought quotes of its own into a fax line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t selector = data[0];
    const std::size_t recipientsSize = std::min<std::size_t>(LittleEndian::ReadU16(data, size, 1), size - 3);
    const std::uint8_t* recipients = data + 3;
    const std::uint8_t* options = recipients + recipientsSize;
    const std::size_t optionsSize = size - 3 - recipientsSize;
    try {
        const HANDLE printer = FuzzPrinter();
        DevmodeImage& devmode = FaxDevmode((selector & 0x08) != 0);
        XOemPdev pdev;
        pdev.SetProperty(1, ByteBuffer(devmode.Get(), devmode.Size()));
        XDevmode settings(devmode.Get(), devmode.Size(), false);
        const std::int32_t family = (selector & 0x01) != 0 ? VAL_CONTROLLER_FAMILY_FERNEL : VAL_CONTROLLER_FAMILY_MO;
        LanFaxVerticalFeature fax;
        DEVINFO devInfo{};
        fax.HandleEnablePDEV(nullptr, settings, &devInfo, nullptr, (selector & 0x02) != 0 ? 0x200 : 0, 0, family);

        std::uint8_t taken = 0;
        const ULONG answer = fax.HandleClientEscape(nullptr, pdev, OEMESC_SET_FAX_RECIPIENTS,
                                                    static_cast<ULONG>(recipientsSize), recipients, 1, &taken);
        const bool fits = recipientsSize >= 4 && 4 + std::uint64_t(LittleEndian::ReadU32(recipients, recipientsSize, 0)) *
                                                             LanFaxClientRecipient::kSize <=
                                                         recipientsSize;
        if ((answer == static_cast<ULONG>(S_OK)) != fits || taken != (fits ? 1 : 0))
            Broken("a recipients buffer was taken that its count does not fit, or one that fits was refused");
        fax.HandleClientEscape(nullptr, pdev, OEMESC_SET_FAX_EXTRA_DATA, static_cast<ULONG>(optionsSize), options, 0,
                               nullptr);
        if ((selector & 0x04) != 0)
            fax.HandleClientEscape(nullptr, pdev, OEMESC_SET_FAX_CONFIRMATION_EMAIL, static_cast<ULONG>(optionsSize),
                                   options, 0, nullptr);

        const std::vector<LanFaxClientRecipient> read = fax.GetClientRecipients();
        if (read.size() > (recipientsSize >= 4 ? (recipientsSize - 4) / LanFaxClientRecipient::kSize : 0))
            Broken("more recipients read than the buffer holds");
        for (const LanFaxClientRecipient& recipient : read) {
            if (recipient.faxNumber.GetLength() > LanFaxClientRecipient::kFaxNumberChars ||
                recipient.mailbox.GetLength() > LanFaxClientRecipient::kMailboxChars)
                Broken("a recipient's text runs past its field");
        }
        const LanFaxClientOptions parsed = fax.GetClientOptions();
        if (parsed.diallingPrefix.GetLength() > LanFaxClientOptions::kPrefixChars ||
            parsed.account.GetLength() > LanFaxClientOptions::kAccountChars)
            Broken("an option's text runs past its field");

        InsertionQueue queue;
        queue.BeginGeneration();
        fax.EmitFaxHeader(printer, pdev, settings, queue, nullptr);
        queue.EndGeneration();
        for (const PdlInsertion& record : queue.GetInsertions()) {
            if (record.featureId != 0)
                Broken("a fax line has a feature of its own");
            CheckLine(record);
        }
    } catch (const std::exception& caught) {
        std::fprintf(stderr, "LAN-fax recipients fuzz: %s\n", caught.what());
        Broken("client data ended in an exception");
    }
    return 0;
}
