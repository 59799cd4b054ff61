#include "renbase/RenBase.h"

#include "renbase/TempSpoolDirectory.h"

#include "com/ComBoundary.h"
#include "devmode/OemDevmode.h"
#include "devmode/XDevmode.h"
#include "encryption/PDLEncryption.h"
#include "features/LanFaxVerticalFeature.h"
#include "pdev/PdevProperties.h"
#include "pdev/XOemPdev.h"

#include "platform/Files.h"
#include "platform/Kernel.h"
#include "t2util/AttributeBytesFeatureId.h"
#include "t2util/DataModelIds.h"
#include "t2util/OperatingSystem.h"
#include "t2util/TalvoException.h"
#include "t2util/User.h"
#include "t2wf/LoadedWorkflowObject.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

using namespace DataModelIds;

constexpr const char16_t* kMethod = u"RenBase::WriteJobData";

// A finished spool file goes on in blocks of this size.
constexpr DWORD kStreamBlockSize = 4096;
constexpr std::uint8_t kCtrlD = 0x04;
constexpr DWORD kSpoolFileFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
// The workflow type of the spooling workflow mode: a finished file is left to the workflow library.
constexpr int kSpoolingWorkflow = 2;
// The job's string that holds its passcode when neither FEAT_JOB_PASSCODE nor the PDEV has one.
constexpr std::uint32_t kFallbackPasscodeFeature = 965;
// The longest Windows path there is, for the folder's own function.
constexpr DWORD kLongestPath = 32767;

bool IsBlank(CXString text)
{
    return text.Trim().IsEmpty();
}

// A file handle closed when it goes.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE Get() const { return handle_; }
    bool IsOpen() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    // False when closing failed: what was written may not all be in the file.
    bool Close()
    {
        if (!IsOpen())
            return true;
        HANDLE handle = handle_;
        handle_ = nullptr;
        return CloseHandle(handle) != FALSE;
    }

private:
    HANDLE handle_;
};

// A new file that is deleted when it goes, unless kept.
class NewFile {
public:
    explicit NewFile(const CXString& path) : path_(path) {}
    ~NewFile()
    {
        if (!kept_)
            DeleteFileW(path_.c_str());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    const CXString& Path() const { return path_; }
    void Keep() { kept_ = true; }

private:
    CXString path_;
    bool kept_ = false;
};

// A failed file call, with the platform's error of it.
[[noreturn]] void ThrowFileFailure(const CXString& path, const char16_t* what)
{
    const DWORD error = GetLastError();
    T2_THROW(FileFailure, kMethod, u"temporary spool file \"%s\": %s (error %u)", path, what, error);
}

// The folder of the temporary spool files, ending in '\'; empty when there is no temporary path.
CXString TempSpoolFolder()
{
    std::u16string buffer(kLongestPath + 1, u'\0');
    if (GetTempSpoolDirectory(buffer.data(), kLongestPath + 1)) {
        CXString folder(buffer.c_str());
        if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) != u'\\')
            folder += u'\\';
        return folder;
    }
    // The same folder when its own function cannot tell: in the temporary path, owner-only as that is.
    CXString folder = OperatingSystem::GetTempPathW();
    if (folder.IsEmpty())
        return folder;
    folder += CXString(u"Talvo\\TempSpoolDir\\");
    OperatingSystem::CreateDirectoryW(folder);
    return folder;
}

// The path with '\' for every separator, as the platform answers paths.
CXString WithBackslashes(CXString path)
{
    path.Replace(u"/", u"\\");
    return path;
}

// Whether path names a file right inside folder (which ends in '\'): one more component, neither
// "." nor "..", so the file cannot lie anywhere else.
bool IsFileRightInside(const CXString& path, const CXString& folder)
{
    if (folder.IsEmpty() || path.GetLength() <= folder.GetLength() ||
        path.Left(static_cast<int>(folder.GetLength())) != folder)
        return false;
    const CXString name = path.Mid(static_cast<int>(folder.GetLength()));
    return name.Find(u'\\') < 0 && name != CXString(u".") && name != CXString(u"..");
}

// The spool-file path as the write path uses it, when it may use it: ownName (the name the write
// path made for this job), or a file right inside the temporary spool folder. Any other path, which
// could make the job write, move or delete a file anywhere, throws ExceptionInvalidArgument.
CXString CheckSpoolFilePath(const CXString& path, const CXString& ownName)
{
    const CXString checked = WithBackslashes(path);
    if (!ownName.IsEmpty() && checked == WithBackslashes(ownName))
        return checked;
    const CXString folder = TempSpoolFolder();
    if (!IsFileRightInside(checked, folder)) {
        T2_THROW(InvalidArgument, kMethod, u"%s \"%s\" does not name a file in the temporary spool folder \"%s\"",
                 PdevProperties::Describe(PDEVPROP_TEMP_SPOOL_FILE), path, folder);
    }
    return checked;
}

// The folder of a file path, with its closing '\'.
CXString FolderOf(const CXString& path)
{
    return path.Left(path.ReverseFind(u'\\') + 1);
}

// Passes a file to the printer (or, with toFile, to another file) through the PDEV's PDL encryption
// in blocks, while the result stays a success, then ends the encryption's job; answers the result. A file that cannot be read
// throws: nothing would tell the short job from a whole one.
HRESULT StreamFile(const CXString& path, PDLEncryption& encryption, HANDLE target, bool toFile, HRESULT result)
{
    FileHandle source(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kSpoolFileFlags, nullptr));
    if (!source.IsOpen())
        ThrowFileFailure(path, u"cannot be opened for reading");
    std::array<std::uint8_t, kStreamBlockSize> block{};
    DWORD passed = 0;
    while (SUCCEEDED(result)) {
        DWORD read = 0;
        if (!ReadFile(source.Get(), block.data(), kStreamBlockSize, &read, nullptr))
            ThrowFileFailure(path, u"cannot be read");
        result = encryption.HandleWritePrinter(target, block.data(), read, &passed, toFile);
        if (read < kStreamBlockSize)
            break;
    }
    // The end of the file is the job's end: what the encryption still holds back goes out.
    const HRESULT flushed = encryption.Flush(target, toFile);
    return SUCCEEDED(result) ? flushed : result;
}

}  // namespace

RenBase::RenBase() : servicesThreadId_(GetCurrentThreadId()) {}

RenBase::~RenBase()
{
    CloseSpoolFile();
}

HRESULT RenBase::PostProcessBooklet(PDEVOBJ, void*, const CXString&)
{
    return S_OK;
}

ApplicationFeatureServices* RenBase::GetApplicationFeatureServices(HANDLE, DEVMODEW*)
{
    return nullptr;
}

bool RenBase::CloseSpoolFile() noexcept
{
    HANDLE file = spoolFile_;
    spoolFile_ = nullptr;
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return true;
    return CloseHandle(file) != FALSE;
}

HRESULT RenBase::WriteJobData(PDEVOBJ pdevobj, const void* data, DWORD size, DWORD* written, bool ctrlDSent,
                              bool withhold)
{
    if (written != nullptr)
        *written = 0;
    if (pdevobj == nullptr)
        return data == nullptr && size == 0 ? S_OK : E_FAIL;
    try {
        XOemPdev* pdev = XOemPdev::FromPdevobj(pdevobj);
        if (pdev == nullptr)
            T2_THROW(InvalidArgumentNullPointer, kMethod, u"the PDEVOBJ has no PDEV");
        return WriteJobData_Helper(pdevobj, *pdev, data, size, written, ctrlDSent, withhold);
    } catch (...) {
        ComBoundary::ReportCaught(ComCall(kMethod));
        CloseSpoolFile();
        if (ctrlDSent) {
            // The job has ended all the same; its names go with it.
            rememberedSpoolFile_.Empty();
            createdSpoolFile_.Empty();
            firstWriteDone_ = false;
        }
        return E_FAIL;
    }
}

HRESULT RenBase::WriteJobData_Helper(PDEVOBJ pdevobj, XOemPdev& pdev, const void* data, DWORD size, DWORD* written,
                                     bool ctrlDSent, bool withhold)
{
    if (data == nullptr && size != 0)
        T2_THROW(InvalidArgumentNullPointer, kMethod, u"the data of a block of %u bytes is null", size);

    workflowObject_.Initialize(pdevobj->hPrinter);
    ReadEncryptionSettings_Helper(pdevobj, pdev);

    if (pdev.HasProperty(PDEVPROP_CANCEL_OUTPUT)) {
        CloseSpoolFile();
        return E_FAIL;
    }

    // Once the finished file was handed on, what the job still writes (the end of job of a document
    // that had no spooler job id) goes to the printer: the file is not opened and finished again.
    if (spoolFile_ == nullptr && pdev.HasProperty(PDEVPROP_SPOOL_TO_TEMP_FILE) &&
        !pdev.HasProperty(PDEVPROP_TEMP_SPOOL_FILE_DONE))
        OpenSpoolFile_Helper(pdev);

    HRESULT result = S_OK;
    DWORD done = 0;
    if (spoolFile_ != nullptr) {
        DWORD count = size;
        DWORD withheld = 0;
        // The job's closing Ctrl-D is counted as written but stays out of the file.
        if (ctrlDSent && withhold && size > 0 && static_cast<const std::uint8_t*>(data)[size - 1] == kCtrlD) {
            --count;
            withheld = 1;
        }
        DWORD put = 0;
        if (count > 0 && (!WriteFile(spoolFile_, data, count, &put, nullptr) || put != count))
            result = E_FAIL;
        done = put + withheld;
    } else {
        result = pdev.GetPdlEncryption().HandleWritePrinter(pdevobj->hPrinter, data, size, &done, false);
    }
    if (written != nullptr)
        *written = done;

    if (ctrlDSent) {
        const bool diverted = spoolFile_ != nullptr;
        const CXString openedPath = createdSpoolFile_;
        if (!CloseSpoolFile())
            ThrowFileFailure(openedPath, u"cannot be closed");
        if (diverted)
            result = FinishSpoolFile_Helper(pdevobj, pdev, result, size, written);
        firstWriteDone_ = false;
    }
    return result;
}

void RenBase::ReadEncryptionSettings_Helper(PDEVOBJ pdevobj, XOemPdev& pdev)
{
    // Once per PDEV; the job ticket may have read them already.
    if (pdev.AreEncryptionSettingsRead())
        return;
    if (pdevobj->pPublicDM == nullptr)
        T2_THROW(InvalidArgumentNullPointer, kMethod, u"the PDEV has no public DEVMODE");
    XDevmode settings(pdevobj->pPublicDM, GetDeclaredDevmodeSize(pdevobj->pPublicDM), true);
    const bool on = settings.GetOptionValueFromAttributeBytes(FEAT_JOB_TYPE) == VAL_JOB_TYPE_SECURE &&
                    settings.GetBooleanValueFromAttributeBytes(FEAT_PDL_ENCRYPTION);
    CXString passPhrase;
    if (on) {
        passPhrase = settings.GetStringValueFromAttributeBytes(FEAT_JOB_PASSCODE);
        if (passPhrase.IsEmpty())
            pdev.GetTextProperty(PDEVPROP_JOB_PASSCODE, passPhrase);
        if (passPhrase.IsEmpty())
            passPhrase = settings.GetStringValueFromAttributeBytes(AttributeBytesFeatureId(kFallbackPasscodeFeature));
    }
    // Taken over only once everything was read, so that a failure leaves nothing half set.
    pdev.SetPdlEncryptionOn(on);
    pdev.SetEncryptionSettingsRead(true);
    if (on) {
        pdev.SetPassPhrase(passPhrase);
        PDLEncryption& encryption = pdev.GetPdlEncryption();
        encryption.SetPassPhrase(passPhrase);
        encryption.SetActive(true);
    }
}

void RenBase::OpenSpoolFile_Helper(XOemPdev& pdev)
{
    CXString path;
    if (!pdev.GetTextProperty(PDEVPROP_TEMP_SPOOL_FILE, path)) {
        // A file made new for this job, so it is this job's to append to.
        path = User(u"PrinterDriver").GetTempFileNameW();
        rememberedSpoolFile_ = path;
        createdSpoolFile_ = path;
        pdev.SetTextProperty(PDEVPROP_TEMP_SPOOL_FILE, path);
    }
    path = CheckSpoolFilePath(path, rememberedSpoolFile_);

    // Appended to only when this job created it (the job goes on after a cancelled write); any other
    // file is created new, so that nothing that was there before, or a link, joins the job.
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!createdSpoolFile_.IsEmpty() && path == WithBackslashes(createdSpoolFile_)) {
        file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           kSpoolFileFlags, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER distance{};
            if (!SetFilePointerEx(file, distance, nullptr, FILE_END)) {
                const DWORD error = GetLastError();
                CloseHandle(file);
                SetLastError(error);
                ThrowFileFailure(path, u"cannot be appended to");
            }
            spoolFile_ = file;
            return;
        }
    }
    file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                       kSpoolFileFlags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS)
            ThrowFileFailure(path, u"exists already and is not this job's: it is not written to");
        ThrowFileFailure(path, u"cannot be created");
    }
    spoolFile_ = file;
    createdSpoolFile_ = path;
}

HRESULT RenBase::FinishSpoolFile_Helper(PDEVOBJ pdevobj, XOemPdev& pdev, HRESULT result, DWORD size, DWORD* written)
{
    if (!pdev.HasProperty(PDEVPROP_TEMP_SPOOL_FILE_DONE))
        pdev.SetDwordProperty(PDEVPROP_TEMP_SPOOL_FILE_DONE, 1);

    // The path may have been given since the write path named the file itself: the file moves there.
    CXString path;
    pdev.GetTextProperty(PDEVPROP_TEMP_SPOOL_FILE, path);
    const CXString remembered = rememberedSpoolFile_;
    rememberedSpoolFile_.Empty();
    createdSpoolFile_.Empty();
    if (!IsBlank(remembered) && WithBackslashes(path) != WithBackslashes(remembered)) {
        path = CheckSpoolFilePath(path, CXString());
        DeleteFileW(path.c_str());
        if (!MoveFileW(remembered.c_str(), path.c_str()))
            ThrowFileFailure(remembered, u"cannot be moved to the job's spool-file path");
    } else {
        path = CheckSpoolFilePath(path, remembered);
    }

    PostProcessBooklet(pdevobj, &pdev, path);

    CXString sendOverride;
    pdev.GetTextProperty(PDEVPROP_SEND_OVERRIDE, sendOverride);
    // Without a workflow library there is no spooling mode: the file is sent.
    const int workflowType = workflowObject_.IsLoaded() ? workflowObject_.GetWorkFlowType() : 0;
    PDLEncryption& encryption = pdev.GetPdlEncryption();
    if (workflowType != kSpoolingWorkflow || !IsBlank(sendOverride)) {
        result = SUCCEEDED(result) ? StreamFile(path, encryption, pdevobj->hPrinter, false, result) : result;
        if (written != nullptr)
            *written = size;
    } else if (pdev.IsPdlEncryptionOn() && SUCCEEDED(result)) {
        // Encrypted in place: into a new file of its own beside it, which replaces the spool file only
        // once it is whole. Any failure keeps the spool file as it was.
        const CXString folder = FolderOf(path);
        std::u16string name(MAX_PATH, u'\0');
        if (GetTempFileNameW(folder.c_str(), u"tlv", 0, name.data()) == 0)
            ThrowFileFailure(path, u"has no room beside it for its encrypted copy");
        NewFile encrypted{CXString(name.c_str())};
        FileHandle output(CreateFileW(encrypted.Path().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      TRUNCATE_EXISTING, kSpoolFileFlags, nullptr));
        if (!output.IsOpen())
            ThrowFileFailure(encrypted.Path(), u"cannot be opened for the encrypted copy");
        result = StreamFile(path, encryption, output.Get(), true, result);
        if (FAILED(result)) {
            T2_THROW(FileFailure, kMethod, u"temporary spool file \"%s\": its encrypted copy \"%s\" cannot be written",
                     path, encrypted.Path());
        }
        if (!output.Close())
            ThrowFileFailure(encrypted.Path(), u"the encrypted copy cannot be closed");
        if (!MoveFileExW(encrypted.Path().c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
            ThrowFileFailure(path, u"cannot be replaced by its encrypted copy");
        encrypted.Keep();
    }

    // The workflow library keeps the finished file, or leaves it to be deleted.
    if (workflowObject_.IsLoaded()) {
        LoadedWorkflowObject* library = workflowObject_.GetWorkflowPtr();
        if (library->HandleSpoolFile(pdevobj->hPrinter, &pdev, workflowObject_.GetProductDataObj(), path) == E_NOTIMPL)
            DeleteFileW(path.c_str());
    } else {
        DeleteFileW(path.c_str());
    }
    return result;
}
