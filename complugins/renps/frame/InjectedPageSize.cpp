#include "renps/frame/InjectedPageSize.h"

#include "t2core/DataModelLibraryImport.h"
#include "t2core/MediaServices.h"
#include "t2core/PageSizeDictionary.h"
#include "t2util/CXString.h"
#include "t2util/DataModelIds.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <system_error>

namespace {

constexpr std::string_view kCustomPageSize = "*CustomPageSize";
constexpr std::string_view kTrue = "True";
constexpr std::string_view kPageSize = "*PageSize";
// The longest page name read after "*PageSize".
constexpr std::size_t kLongestName = 40;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void SkipBlanks(std::string_view& text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
}

// The number at the start of the text after blanks, read as a float in the classic form whatever
// the locale; false when there is none (the text is then as it was after the blanks).
bool ReadNumber(std::string_view& text, float& value)
{
    SkipBlanks(text);
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool IsUsableSide(float points)
{
    return std::isfinite(points) && points > 0.0f && points <= kLargestInjectedSide;
}

std::optional<InjectedPageSize> CustomSize(std::string_view afterTrue)
{
    // Sides that do not read count as 0, so that such a size is never taken.
    float width = 0.0f;
    float height = 0.0f;
    if (ReadNumber(afterTrue, width))
        ReadNumber(afterTrue, height);
    if (!IsUsableSide(width) || !IsUsableSide(height))
        return std::nullopt;
    return InjectedPageSize{Dimension(width, Dimension::Point), Dimension(height, Dimension::Point)};
}

std::optional<InjectedPageSize> NamedSize(std::string_view afterKeyword)
{
    SkipBlanks(afterKeyword);
    std::size_t length = 0;
    while (length < afterKeyword.size() && length < kLongestName && !IsBlank(afterKeyword[length]))
        ++length;
    if (length == 0)
        return std::nullopt;
    const CXString name = CXString::FromMultiByte(afterKeyword.substr(0, length));

    const std::unique_ptr<PageSizeDictionary> dictionary =
        DelayImports::DataModelLibrary().Media().CreatePageSizeDictionary(nullptr, true);
    for (const int kind : {DataModelIds::PAGE_SIZE_TYPE_STANDARD, DataModelIds::PAGE_SIZE_TYPE_ENVELOPE}) {
        for (const PageSizeDictionaryEntry* entry : dictionary->GetPageSizeEntryRefs(kind)) {
            if (entry->GetAdobeNameString().Compare(name) == 0)
                return InjectedPageSize{entry->GetWidth(), entry->GetLength()};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<InjectedPageSize> FindInjectedPageSize(std::string_view text)
{
    const std::size_t custom = text.find(kCustomPageSize);
    if (custom != std::string_view::npos) {
        const std::size_t keywordEnd = custom + kCustomPageSize.size();
        const std::size_t found = text.find(kTrue, keywordEnd);
        if (found == std::string_view::npos)
            return std::nullopt;
        return CustomSize(text.substr(found + kTrue.size()));
    }
    const std::size_t named = text.find(kPageSize);
    if (named == std::string_view::npos)
        return std::nullopt;
    return NamedSize(text.substr(named + kPageSize.size()));
}
