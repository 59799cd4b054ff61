// Fuzz target for the user's LAN-fax data file, which the client and anyone with the user's rights
// may write: the INI reader and the feature's read of it for the ticket, then the persistence
// preferences applied to it. The input is a selector byte (bits 0-2 the three preferences, bit 3
// the family fix of the Fernel family) and the file's bytes.
// Contract: never a crash, nothing read outside the buffers, no exception; at most the most
// recipients a file may have, none without name or number, each text within its field; afterwards
// the file is gone when nothing persists, else it reads as an INI file again (or was left as it was
// because it could not be read), with no recipients left when they do not persist.
#include "features/LanFaxVerticalFeature.h"

#include "FuzzPrinter.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "t2util/OperatingSystem.h"
#include "t2util/TalvoException.h"
#include "t2util/UTF8Ini.h"
#include "t2util/User.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

namespace {

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "LAN-fax data file fuzz: %s\n", what);
    std::abort();
}

void Quiet(const CXString&, bool) {}

HANDLE FuzzPrinter()
{
    static const HANDLE printer = [] {
        TalvoException::SetMessageSink(Quiet);
        const HANDLE opened = fuzzprinter::InstallFuzzPrinter("renps-fuzz-lanfaxfile");
        if (opened == nullptr)
            Broken("the fuzz printer does not open");
        return opened;
    }();
    return printer;
}

// The preferences, stored only when they change: each store is a write of the state database.
void Prefer(std::uint8_t bits)
{
    static int stored = -1;
    if (stored == bits)
        return;
    const User user(u"PrinterDriver");
    const char16_t* names[] = {u"PersistRecipients", u"PersistCoversheetNotes", u"PersistConfirmationEmail"};
    for (int i = 0; i < 3; ++i)
        user.StoreUserDataLongInRegistry(u"Fuzz\\LanFax", names[i], true, (bits >> i) & 1, false);
    stored = bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t selector = data[0];
    try {
        const HANDLE printer = FuzzPrinter();
        Prefer(selector & 0x07);
        LanFaxVerticalFeature fax;
        fax.InitializeForPrinter(printer, true, false);
        const CXString& file = fax.GetFaxDataFilePath();
        const std::string posix = platform::PosixPath(file.ToUtf8());
        {
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            OperatingSystem::CreateDirectoryW(CXString::FromMultiByte(posix.substr(0, posix.rfind('/')), 65001));
            std::ofstream out(posix, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
        }
        UTF8Ini ini;
        const bool readable = ini.GetFileState(file) == UTF8Ini::FileState::Readable;

        const bool read = fax.ReadFaxDataFile(true, true, true, (selector & 0x08) != 0);
        if (read && !readable)
            Broken("a file that cannot be read was read");
        const auto& recipients = fax.GetFileRecipients();
        if (recipients.size() > static_cast<std::size_t>(LanFaxVerticalFeature::kMaxFileRecipients))
            Broken("more recipients than a file may have");
        for (const LanFaxFileRecipient& recipient : recipients) {
            if (recipient.name.IsEmpty() || recipient.faxNumber.IsEmpty())
                Broken("a recipient without name or number was kept");
            if (recipient.name.GetLength() > 32 || recipient.faxNumber.GetLength() > 47 ||
                recipient.text381.GetLength() > 60 || recipient.text382.GetLength() > 47 ||
                recipient.text383.GetLength() > 60)
                Broken("a recipient's text runs past its field");
        }
        if (fax.GetCoverSheetNote().GetLength() * 2 > static_cast<std::size_t>(LanFaxVerticalFeature::kMaxFileTextBytes) ||
            fax.GetConfirmationEmail().GetLength() * 2 > static_cast<std::size_t>(LanFaxVerticalFeature::kMaxFileTextBytes))
            Broken("a note or e-mail longer than a file may hold");
        if (!read)
            return 0;

        fax.SetFaxFeatures(nullptr, true, true);
        fax.WriteFaxDataFile();
        const bool exists = GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
        if ((selector & 0x07) == 0) {
            if (exists)
                Broken("a file nothing persists of was kept");
            return 0;
        }
        if (!exists)
            Broken("a file with something to persist was deleted");
        UTF8Ini after;
        if (after.GetFileState(file) != UTF8Ini::FileState::Readable)
            Broken("the file reads no longer after the preferences were applied");
        if ((selector & 0x01) == 0 && after.GetPrivateProfileIntW(u"General", u"Recipients", -1, file) != 0)
            Broken("recipients that do not persist were kept");
    } catch (const std::exception& caught) {
        std::fprintf(stderr, "LAN-fax data file fuzz: %s\n", caught.what());
        Broken("a data file ended in an exception");
    }
    return 0;
}
