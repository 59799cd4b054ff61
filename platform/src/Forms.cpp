// The spooler's forms database over the state database. The built-in forms are a constant table;
// the forms users and printers add are rows of a table of their own, made on first use, whose row
// ids keep the order of adding. Every change is one statement or one transaction.
#include "platform/Spooler.h"

#include "platform/Kernel.h"
#include "platform/Utf16.h"

#include "FormsTable.h"
#include "SpoolerErrors.h"
#include "StateDatabase.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::ToUtf16;
using platform::ToUtf8;
using platform::detail::BuiltInForms;
using platform::detail::StateDatabase;

static_assert(offsetof(FORM_INFO_1W, pName) == 8);
static_assert(offsetof(FORM_INFO_1W, Size) == 16);
static_assert(offsetof(FORM_INFO_1W, ImageableArea) == 24);

// NOCASE folds ASCII only, as the built-in names are compared below.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS spooler_form ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    "  flags INTEGER NOT NULL,"
    "  width INTEGER NOT NULL,"
    "  length INTEGER NOT NULL,"
    "  area_left INTEGER NOT NULL,"
    "  area_top INTEGER NOT NULL,"
    "  area_right INTEGER NOT NULL,"
    "  area_bottom INTEGER NOT NULL);";

StateDatabase::Connection Open()
{
    StateDatabase::Connection db = StateDatabase::Acquire();
    db.EnsureSchema(kSchema);
    return db;
}

struct Form {
    std::u16string name;
    DWORD flags = FORM_USER;
    SIZEL size = {};
    RECTL area = {};
};

char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

bool IsBuiltInName(std::u16string_view name)
{
    for (const auto& form : BuiltInForms())
        if (EqualNoCase(form.name, name))
            return true;
    return false;
}

Form BuiltIn(const platform::detail::BuiltInForm& form)
{
    return Form{form.name, FORM_BUILTIN, {form.width, form.length}, {0, 0, form.width, form.length}};
}

Form ReadRow(const StateDatabase::Statement& row)
{
    Form form;
    form.name = ToUtf16(row.Text(0));
    form.flags = static_cast<DWORD>(row.Int64(1));
    form.size = {static_cast<LONG>(row.Int64(2)), static_cast<LONG>(row.Int64(3))};
    form.area = {static_cast<LONG>(row.Int64(4)), static_cast<LONG>(row.Int64(5)), static_cast<LONG>(row.Int64(6)),
                 static_cast<LONG>(row.Int64(7))};
    return form;
}

constexpr const char* kColumns = "name, flags, width, length, area_left, area_top, area_right, area_bottom";

std::vector<Form> AllForms()
{
    std::vector<Form> forms;
    for (const auto& form : BuiltInForms())
        forms.push_back(BuiltIn(form));
    auto db = Open();
    auto query = db.Prepare(std::string("SELECT ") + kColumns + " FROM spooler_form ORDER BY id");
    while (query.Step())
        forms.push_back(ReadRow(query));
    return forms;
}

std::optional<Form> FindForm(const std::u16string& name)
{
    for (const auto& form : BuiltInForms())
        if (EqualNoCase(form.name, name))
            return BuiltIn(form);
    auto db = Open();
    auto query = db.Prepare(std::string("SELECT ") + kColumns + " FROM spooler_form WHERE name = ?1");
    query.Bind(1, ToUtf8(name));
    if (!query.Step())
        return std::nullopt;
    return ReadRow(query);
}

using platform::detail::Guarded;
using platform::detail::Result;

// Forms belong to the server, but are asked through a printer: the handle must be an open one of a
// printer that still exists. GetPrinterW tells, by refusing an empty buffer for the right reason.
bool IsOpenPrinter(HANDLE printer)
{
    if (!platform::IsPrinterHandle(printer))
        return false;
    DWORD needed = 0;
    const DWORD saved = GetLastError();
    const bool open = !GetPrinterW(printer, 2, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    SetLastError(saved);
    return open;
}

// The caller's structure, copied out of its buffer; the name is read from where pName points.
std::optional<Form> ReadInput(const BYTE* buffer)
{
    if (buffer == nullptr)
        return std::nullopt;
    FORM_INFO_1W info;
    std::memcpy(&info, buffer, sizeof info);
    Form form;
    if (info.pName != nullptr)
        form.name = info.pName;
    form.flags = info.Flags;
    form.size = info.Size;
    form.area = info.ImageableArea;
    return form;
}

// What is wrong with a form to be stored; ERROR_SUCCESS when nothing.
DWORD CheckForm(const Form& form)
{
    if (form.flags != FORM_USER && form.flags != FORM_PRINTER)
        return ERROR_INVALID_PARAMETER;
    if (form.size.cx <= 0 || form.size.cy <= 0)
        return ERROR_INVALID_FORM_SIZE;
    const RECTL& area = form.area;
    if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom ||
        area.right > form.size.cx || area.bottom > form.size.cy)
        return ERROR_INVALID_FORM_SIZE;
    return ERROR_SUCCESS;
}

// Writes forms as Windows lays them out: every structure first, then the names.
DWORD WriteForms(const std::vector<Form>& forms, BYTE* buffer, DWORD room, LPDWORD needed)
{
    std::size_t size = forms.size() * sizeof(FORM_INFO_1W);
    for (const Form& form : forms)
        size += (form.name.size() + 1) * sizeof(char16_t);
    if (size > 0xFFFFFFFFu)
        return ERROR_NOT_ENOUGH_MEMORY;
    *needed = static_cast<DWORD>(size);
    if (buffer == nullptr || room < size)
        return ERROR_INSUFFICIENT_BUFFER;
    std::size_t text = forms.size() * sizeof(FORM_INFO_1W);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const Form& form = forms[i];
        FORM_INFO_1W info = {};
        info.Flags = form.flags;
        info.pName = reinterpret_cast<LPWSTR>(buffer + text);
        info.Size = form.size;
        info.ImageableArea = form.area;
        std::memcpy(buffer + i * sizeof info, &info, sizeof info);
        const std::size_t bytes = form.name.size() * sizeof(char16_t);
        if (bytes != 0)
            std::memcpy(buffer + text, form.name.data(), bytes);
        std::memset(buffer + text + bytes, 0, sizeof(char16_t));
        text += bytes + sizeof(char16_t);
    }
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    if (pcbNeeded == nullptr || pcReturned == nullptr)
        return Result(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (Level != 1)
        return Result(ERROR_INVALID_LEVEL);
    if (!IsOpenPrinter(hPrinter))
        return Result(ERROR_INVALID_HANDLE);
    return Result(Guarded(ERROR_READ_FAULT, [&]() -> DWORD {
        const std::vector<Form> forms = AllForms();
        const DWORD error = WriteForms(forms, pForm, cbBuf, pcbNeeded);
        if (error == ERROR_SUCCESS)
            *pcReturned = static_cast<DWORD>(forms.size());
        return error;
    }));
}

BOOL GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded)
{
    if (pcbNeeded == nullptr || pFormName == nullptr)
        return Result(ERROR_INVALID_PARAMETER);
    if (Level != 1)
        return Result(ERROR_INVALID_LEVEL);
    if (!IsOpenPrinter(hPrinter))
        return Result(ERROR_INVALID_HANDLE);
    return Result(Guarded(ERROR_READ_FAULT, [&]() -> DWORD {
        const std::optional<Form> form = FindForm(pFormName);
        if (!form)
            return ERROR_INVALID_FORM_NAME;
        return WriteForms({*form}, pForm, cbBuf, pcbNeeded);
    }));
}

BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm)
{
    if (Level != 1)
        return Result(ERROR_INVALID_LEVEL);
    const std::optional<Form> form = ReadInput(pForm);
    if (!form)
        return Result(ERROR_INVALID_PARAMETER);
    if (!IsOpenPrinter(hPrinter))
        return Result(ERROR_INVALID_HANDLE);
    if (form->name.empty())
        return Result(ERROR_INVALID_FORM_NAME);
    if (const DWORD error = CheckForm(*form); error != ERROR_SUCCESS)
        return Result(error);
    if (IsBuiltInName(form->name))
        return Result(ERROR_FILE_EXISTS);
    return Result(Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        auto db = Open();
        StateDatabase::Transaction transaction(db);
        {
            auto query = db.Prepare("SELECT 1 FROM spooler_form WHERE name = ?1");
            query.Bind(1, ToUtf8(form->name));
            if (query.Step())
                return ERROR_FILE_EXISTS;
        }
        auto insert = db.Prepare(std::string("INSERT INTO spooler_form (") + kColumns +
                                 ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        insert.Bind(1, ToUtf8(form->name))
            .Bind(2, form->flags)
            .Bind(3, form->size.cx)
            .Bind(4, form->size.cy)
            .Bind(5, form->area.left)
            .Bind(6, form->area.top)
            .Bind(7, form->area.right)
            .Bind(8, form->area.bottom);
        insert.Step();
        transaction.Commit();
        return ERROR_SUCCESS;
    }));
}

BOOL DeleteFormW(HANDLE hPrinter, LPWSTR pFormName)
{
    if (pFormName == nullptr)
        return Result(ERROR_INVALID_PARAMETER);
    if (!IsOpenPrinter(hPrinter))
        return Result(ERROR_INVALID_HANDLE);
    if (IsBuiltInName(pFormName))
        return Result(ERROR_INVALID_PARAMETER);
    return Result(Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        auto db = Open();
        db.Prepare("DELETE FROM spooler_form WHERE name = ?1").Bind(1, ToUtf8(pFormName)).Step();
        return db.Changes() > 0 ? ERROR_SUCCESS : ERROR_INVALID_FORM_NAME;
    }));
}

BOOL SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm)
{
    if (pFormName == nullptr)
        return Result(ERROR_INVALID_PARAMETER);
    if (Level != 1)
        return Result(ERROR_INVALID_LEVEL);
    const std::optional<Form> form = ReadInput(pForm);
    if (!form)
        return Result(ERROR_INVALID_PARAMETER);
    if (!IsOpenPrinter(hPrinter))
        return Result(ERROR_INVALID_HANDLE);
    if (IsBuiltInName(pFormName))
        return Result(ERROR_INVALID_PARAMETER);
    if (const DWORD error = CheckForm(*form); error != ERROR_SUCCESS)
        return Result(error);
    return Result(Guarded(ERROR_WRITE_FAULT, [&]() -> DWORD {
        auto db = Open();
        auto update = db.Prepare(
            "UPDATE spooler_form SET flags = ?2, width = ?3, length = ?4, area_left = ?5, area_top = ?6,"
            " area_right = ?7, area_bottom = ?8 WHERE name = ?1");
        update.Bind(1, ToUtf8(pFormName))
            .Bind(2, form->flags)
            .Bind(3, form->size.cx)
            .Bind(4, form->size.cy)
            .Bind(5, form->area.left)
            .Bind(6, form->area.top)
            .Bind(7, form->area.right)
            .Bind(8, form->area.bottom);
        update.Step();
        return db.Changes() > 0 ? ERROR_SUCCESS : ERROR_INVALID_FORM_NAME;
    }));
}

}  // extern "C"
