#include "t2util/CXString.h"

#include "t2util/ByteBuffer.h"
#include "t2util/LittleEndian.h"
#include "t2util/TalvoException.h"

#include "platform/Utf16.h"

#include <iconv.h>
#include <mutex>
#include <locale.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr unsigned kCodePageAnsi = 0;
constexpr unsigned kCodePage1252 = 1252;
constexpr unsigned kCodePageUtf8 = 65001;

// Formatting widths and numeric precisions above this are refused: they come from "*" arguments
// as often as from literals, and would otherwise let one number allocate without bound.
constexpr long long kMaxWidth = 65535;

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// ---- code pages --------------------------------------------------------------------------------

// One conversion descriptor per direction, used under its lock: iconv_t keeps state and must not
// serve two threads at once. Not thread_local: this library may be unloaded while threads that
// used it go on, and their thread-exit destructors would then call into unmapped code.
class IconvConverter {
public:
    IconvConverter(const char* to, const char* from) : cd_(iconv_open(to, from)), to_(to), from_(from) {}
    ~IconvConverter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd_);
        }
    }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    struct Lease {
        std::unique_lock<std::mutex> lock;
        iconv_t cd;
    };

    Lease Acquire()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            T2_THROW(InternalError, u"CXString", u"iconv cannot convert from %S to %S", from_, to_);
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return Lease{std::move(lock), cd_};
    }

private:
    std::mutex mutex_;
    iconv_t cd_;
    const char* to_;
    const char* from_;
};

IconvConverter::Lease Utf16ToCp1252()
{
    static IconvConverter converter("CP1252", "UTF-16LE");
    return converter.Acquire();
}

IconvConverter::Lease Cp1252ToUtf16()
{
    static IconvConverter converter("UTF-16LE", "CP1252");
    return converter.Acquire();
}

// Characters code page 1252 lacks (and unpaired surrogates) become '?', as Windows does.
std::string EncodeCp1252(const std::u16string& text)
{
    std::string in(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        LittleEndian::WriteU16(reinterpret_cast<std::uint8_t*>(in.data()), in.size(), 2 * i, text[i]);
    }
    // Each code unit gives at most one byte.
    std::string out(text.size() + 1, '\0');
    const IconvConverter::Lease converter = Utf16ToCp1252();
    iconv_t cd = converter.cd;
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno != EILSEQ && errno != EINVAL) {
            T2_THROW(InternalError, u"CXString::GetAsMultiByte", u"iconv to code page 1252 failed (errno %d)", errno);
        }
        // Skip one character: a whole surrogate pair when one starts here, else one unit.
        const std::size_t unit = static_cast<std::size_t>(inPtr - in.data()) / 2;
        const bool pair = unit + 1 < text.size() && IsHighSurrogate(text[unit]) && IsLowSurrogate(text[unit + 1]);
        const std::size_t skip = std::min<std::size_t>(pair ? 4 : 2, inLeft);
        inPtr += skip;
        inLeft -= skip;
        *outPtr++ = '?';
        --outLeft;
    }
    out.resize(out.size() - outLeft);
    return out;
}

// Bytes without a character in code page 1252 become U+FFFD.
std::u16string DecodeCp1252(std::string_view bytes)
{
    std::string in(bytes);
    std::string out(bytes.size() * 2, '\0');
    const IconvConverter::Lease converter = Cp1252ToUtf16();
    iconv_t cd = converter.cd;
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno != EILSEQ && errno != EINVAL) {
            T2_THROW(InternalError, u"CXString::FromMultiByte", u"iconv from code page 1252 failed (errno %d)", errno);
        }
        ++inPtr;
        --inLeft;
        LittleEndian::WriteU16(reinterpret_cast<std::uint8_t*>(outPtr), outLeft, 0, kReplacement);
        outPtr += 2;
        outLeft -= 2;
    }
    const std::size_t produced = out.size() - outLeft;
    std::u16string text;
    text.reserve(produced / 2);
    for (std::size_t i = 0; i + 1 < produced; i += 2) {
        text.push_back(LittleEndian::ReadU16(reinterpret_cast<const std::uint8_t*>(out.data()), produced, i));
    }
    return text;
}

void CheckCodePage(unsigned codePage, const char16_t* method)
{
    if (codePage != kCodePageAnsi && codePage != kCodePage1252 && codePage != kCodePageUtf8) {
        T2_THROW(InvalidArgument, method, u"code page %u is not supported (0, 1252 and 65001 are)", codePage);
    }
}

// ---- case ----------------------------------------------------------------------------------------

// Simple (one unit to one unit) case mapping for ASCII, Latin-1, Latin Extended-A, basic Greek
// and basic Cyrillic; other characters have no case here. Fixed tables rather than towlower, so
// that the answer does not depend on the process locale. Dotted and dotless i (U+0130, U+0131)
// are left alone: their mappings are language-dependent.
char16_t ToLowerUnit(char16_t c)
{
    if (c < 0x80) {
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return static_cast<char16_t>(c + 0x20);
    }
    if (c >= 0x100 && c <= 0x17F) {
        const bool evenUpper = (c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1)) {
            return static_cast<char16_t>(c + 1);
        }
        return c == 0x178 ? char16_t{0xFF} : c;
    }
    if (c >= 0x386 && c <= 0x3AB) {
        if (c == 0x386) {
            return 0x3AC;
        }
        if (c >= 0x388 && c <= 0x38A) {
            return static_cast<char16_t>(c + 0x25);
        }
        if (c == 0x38C) {
            return 0x3CC;
        }
        if (c == 0x38E || c == 0x38F) {
            return static_cast<char16_t>(c + 0x3F);
        }
        if (c >= 0x391 && c != 0x3A2) {
            return static_cast<char16_t>(c + 0x20);
        }
        return c;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return static_cast<char16_t>(c + 0x50);
    }
    if (c >= 0x410 && c <= 0x42F) {
        return static_cast<char16_t>(c + 0x20);
    }
    return c;
}

char16_t ToUpperUnit(char16_t c)
{
    if (c < 0x80) {
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<char16_t>(c - 0x20);
    }
    if (c == 0xFF) {
        return 0x178;
    }
    if (c >= 0x100 && c <= 0x17F) {
        const bool oddLower = (c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
        const bool evenLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if ((oddLower && c % 2 == 1) || (evenLower && c % 2 == 0)) {
            return static_cast<char16_t>(c - 1);
        }
        return c;
    }
    if (c >= 0x3AC && c <= 0x3CE) {
        if (c == 0x3AC) {
            return 0x386;
        }
        if (c >= 0x3AD && c <= 0x3AF) {
            return static_cast<char16_t>(c - 0x25);
        }
        if (c == 0x3CC) {
            return 0x38C;
        }
        if (c == 0x3CD || c == 0x3CE) {
            return static_cast<char16_t>(c - 0x3F);
        }
        if (c == 0x3C2) {
            return 0x3A3;  // final sigma
        }
        if (c >= 0x3B1 && c <= 0x3CB) {
            return static_cast<char16_t>(c - 0x20);
        }
        return c;
    }
    if (c >= 0x430 && c <= 0x44F) {
        return static_cast<char16_t>(c - 0x20);
    }
    if (c >= 0x450 && c <= 0x45F) {
        return static_cast<char16_t>(c - 0x50);
    }
    return c;
}

char16_t FoldUnit(char16_t c)
{
    const char16_t lower = ToLowerUnit(c);
    return lower == 0x3C2 ? char16_t{0x3C3} : lower;
}

// The Unicode White_Space characters of the basic plane.
bool IsSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// The 64 bits an integer argument holds, read through the member its kind set.
unsigned long long IntegerBitsOf(const CXString::FormatArg& arg)
{
    return arg.kind() == CXString::FormatArg::Kind::Signed ? static_cast<unsigned long long>(arg.asSigned())
                                                           : arg.asUnsigned();
}

bool IsInteger(const CXString::FormatArg& arg)
{
    return arg.kind() == CXString::FormatArg::Kind::Signed || arg.kind() == CXString::FormatArg::Kind::Unsigned;
}

// ---- formatting ----------------------------------------------------------------------------------

locale_t ClassicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

// Numbers go through snprintf with the calling thread switched to the classic locale, so that the
// process locale (setlocale) never changes the decimal point or digit grouping.
class ClassicLocaleScope {
public:
    ClassicLocaleScope() : previous_(ClassicLocale() ? uselocale(ClassicLocale()) : static_cast<locale_t>(nullptr)) {}
    ~ClassicLocaleScope()
    {
        if (previous_) {
            uselocale(previous_);
        }
    }
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    locale_t previous_;
};

enum class Length { None, Char, Short, Long, LongLong, I32, I64, Size, Max, PtrDiff, Wide, LongDouble };

struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    long long width = -1;
    long long precision = -1;
    Length length = Length::None;
    char16_t conversion = 0;
    std::size_t position = 0;  // of the '%' in the format
    std::u16string text;       // the conversion as written, for messages
};

const char16_t* KindName(CXString::FormatArg::Kind kind)
{
    using Kind = CXString::FormatArg::Kind;
    switch (kind) {
        case Kind::Signed:
        case Kind::Unsigned:
            return u"an integer";
        case Kind::Double:
            return u"a floating-point number";
        case Kind::WideText:
            return u"a wide text";
        case Kind::NarrowText:
            return u"a narrow text";
        case Kind::Pointer:
            return u"a pointer";
    }
    return u"an unknown argument";
}

class Formatter {
public:
    Formatter(const char16_t* format, const CXString::FormatArg* args, std::size_t count)
        : format_(format), args_(args), count_(count)
    {
    }

    std::u16string Run()
    {
        if (format_ == nullptr) {
            T2_THROW(InvalidArgumentNullPointer, u"CXString::Format", u"format is null");
        }
        const std::size_t end = std::char_traits<char16_t>::length(format_);
        std::size_t i = 0;
        while (i < end) {
            const char16_t c = format_[i];
            if (c != u'%') {
                out_.push_back(c);
                ++i;
                continue;
            }
            if (i + 1 < end && format_[i + 1] == u'%') {
                out_.push_back(u'%');
                i += 2;
                continue;
            }
            i = Convert(i, end);
        }
        return std::move(out_);
    }

private:
    [[noreturn]] void Fail(const Conversion& conv, const char16_t* problem) const
    {
        T2_THROW(InvalidArgument, u"CXString::Format", u"conversion \"%s\" at position %zu (argument %zu) %s",
                 conv.text, conv.position, next_ + 1, problem);
    }

    [[noreturn]] void FailKind(const Conversion& conv, const char16_t* wanted, CXString::FormatArg::Kind got) const
    {
        T2_THROW(InvalidArgument, u"CXString::Format",
                 u"conversion \"%s\" at position %zu (argument %zu) takes %s, not %s", conv.text, conv.position,
                 next_ + 1, wanted, KindName(got));
    }

    const CXString::FormatArg& Take(const Conversion& conv)
    {
        if (next_ >= count_) {
            T2_THROW(InvalidArgument, u"CXString::Format",
                     u"conversion \"%s\" at position %zu needs argument %zu, but %zu given", conv.text, conv.position,
                     next_ + 1, count_);
        }
        return args_[next_++];
    }

    // A "*" width or precision: an integer argument, taken as a 32-bit int.
    long long TakeStar(const Conversion& conv)
    {
        const CXString::FormatArg& arg = Take(conv);
        if (!IsInteger(arg)) {
            --next_;
            FailKind(conv, u"an integer for \"*\"", arg.kind());
        }
        return static_cast<std::int32_t>(IntegerBitsOf(arg));
    }

    static long long ReadNumber(const char16_t* format, std::size_t& i, std::size_t end)
    {
        long long value = 0;
        while (i < end && format[i] >= u'0' && format[i] <= u'9') {
            value = std::min<long long>(value * 10 + (format[i] - u'0'), INT_MAX);
            ++i;
        }
        return value;
    }

    // Parses the conversion starting at the '%' at start, writes it and answers where the format goes on.
    std::size_t Convert(std::size_t start, std::size_t end)
    {
        Conversion conv;
        conv.position = start;
        std::size_t i = start + 1;

        for (; i < end; ++i) {
            const char16_t f = format_[i];
            if (f == u'-') {
                conv.left = true;
            } else if (f == u'+') {
                conv.plus = true;
            } else if (f == u' ') {
                conv.space = true;
            } else if (f == u'#') {
                conv.alternate = true;
            } else if (f == u'0') {
                conv.zero = true;
            } else {
                break;
            }
        }
        // The conversion text is needed for messages about "*" arguments, so find its end first.
        std::size_t scan = i;
        while (scan < end && std::char_traits<char16_t>::find(u"0123456789.*hlIjztwL", 20, format_[scan]) != nullptr) {
            ++scan;
        }
        if (scan >= end) {
            conv.text.assign(format_ + start, end - start);
            Fail(conv, u"is cut off by the end of the format");
        }
        conv.text.assign(format_ + start, scan + 1 - start);

        if (i < end && format_[i] == u'*') {
            const long long w = TakeStar(conv);
            conv.left = conv.left || w < 0;
            conv.width = w < 0 ? -w : w;
            ++i;
        } else if (i < end && format_[i] >= u'0' && format_[i] <= u'9') {
            conv.width = ReadNumber(format_, i, end);
        }
        if (i < end && format_[i] == u'.') {
            ++i;
            if (i < end && format_[i] == u'*') {
                const long long p = TakeStar(conv);
                conv.precision = p < 0 ? -1 : p;
                ++i;
            } else {
                conv.precision = ReadNumber(format_, i, end);
            }
        }
        i = ReadLength(conv, i, end);
        conv.conversion = format_[scan];
        if (i != scan) {
            // Flags or digits out of order ("%5-d", "%l5d"): not a conversion this parser knows.
            conv.conversion = 0;
        }
        if (conv.width > kMaxWidth) {
            Fail(conv, u"has a width beyond 65535");
        }
        Write(conv);
        return scan + 1;
    }

    std::size_t ReadLength(Conversion& conv, std::size_t i, std::size_t end) const
    {
        auto at = [&](std::size_t k) { return i + k < end ? format_[i + k] : char16_t{0}; };
        if (at(0) == u'h') {
            conv.length = at(1) == u'h' ? Length::Char : Length::Short;
            return i + (at(1) == u'h' ? 2 : 1);
        }
        if (at(0) == u'l') {
            conv.length = at(1) == u'l' ? Length::LongLong : Length::Long;
            return i + (at(1) == u'l' ? 2 : 1);
        }
        if (at(0) == u'I') {
            if (at(1) == u'6' && at(2) == u'4') {
                conv.length = Length::I64;
                return i + 3;
            }
            if (at(1) == u'3' && at(2) == u'2') {
                conv.length = Length::I32;
                return i + 3;
            }
            conv.length = Length::Size;  // "I" alone: pointer-sized
            return i + 1;
        }
        switch (at(0)) {
            case u'z':
                conv.length = Length::Size;
                return i + 1;
            case u'j':
                conv.length = Length::Max;
                return i + 1;
            case u't':
                conv.length = Length::PtrDiff;
                return i + 1;
            case u'w':
                conv.length = Length::Wide;
                return i + 1;
            case u'L':
                conv.length = Length::LongDouble;
                return i + 1;
            default:
                return i;
        }
    }

    // The bits an integer conversion takes, as on Windows: int and long 32, h 16, hh 8, 64 for
    // ll, I64 and the pointer-sized modifiers.
    int IntegerBits(const Conversion& conv) const
    {
        switch (conv.length) {
            case Length::None:
            case Length::Long:
            case Length::I32:
                return 32;
            case Length::Short:
                return 16;
            case Length::Char:
                return 8;
            case Length::LongLong:
            case Length::I64:
            case Length::Size:
            case Length::Max:
            case Length::PtrDiff:
                return 64;
            case Length::Wide:
            case Length::LongDouble:
                break;
        }
        Fail(conv, u"has a length modifier that does not apply to integers");
    }

    void Write(const Conversion& conv)
    {
        switch (conv.conversion) {
            case u'd':
            case u'i':
            case u'u':
            case u'x':
            case u'X':
            case u'o':
                WriteInteger(conv);
                return;
            case u'c':
                WriteCharacter(conv);
                return;
            case u's':
            case u'S':
                WriteText(conv);
                return;
            case u'p':
                WritePointer(conv);
                return;
            case u'f':
            case u'F':
            case u'e':
            case u'E':
            case u'g':
            case u'G':
            case u'a':
            case u'A':
                WriteDouble(conv);
                return;
            default:
                Fail(conv, u"is not a known conversion");
        }
    }

    std::string NarrowSpec(const Conversion& conv, const char* length, bool withPrecision) const
    {
        std::string printfFormat = "%";
        printfFormat += conv.left ? "-" : "";
        printfFormat += conv.plus ? "+" : "";
        printfFormat += conv.space ? " " : "";
        printfFormat += conv.alternate ? "#" : "";
        printfFormat += conv.zero ? "0" : "";
        if (conv.width >= 0) {
            printfFormat += std::to_string(conv.width);
        }
        if (withPrecision && conv.precision >= 0) {
            printfFormat += "." + std::to_string(conv.precision);
        }
        printfFormat += length;
        printfFormat += static_cast<char>(conv.conversion);
        return printfFormat;
    }

    template <typename T>
    void AppendPrintf(const std::string& printfFormat, T value)
    {
        ClassicLocaleScope classic;
        char small[128];
        const int n = std::snprintf(small, sizeof small, printfFormat.c_str(), value);
        if (n < 0) {
            T2_THROW(InternalError, u"CXString::Format", u"snprintf failed for \"%S\"", printfFormat);
        }
        if (static_cast<std::size_t>(n) < sizeof small) {
            out_.append(small, small + n);
            return;
        }
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(big.data(), big.size(), printfFormat.c_str(), value);
        out_.append(big.begin(), big.begin() + n);
    }

    void CheckPrecision(const Conversion& conv) const
    {
        if (conv.precision > kMaxWidth) {
            Fail(conv, u"has a precision beyond 65535");
        }
    }

    void WriteInteger(const Conversion& conv)
    {
        const int bits = IntegerBits(conv);
        CheckPrecision(conv);
        const CXString::FormatArg& arg = Take(conv);
        if (!IsInteger(arg)) {
            --next_;
            FailKind(conv, u"an integer", arg.kind());
        }
        // Both kinds hold the value as 64 bits; cut it to the conversion's width as printf
        // would cut the int it is passed.
        const unsigned long long raw = IntegerBitsOf(arg);
        if (conv.conversion == u'd' || conv.conversion == u'i') {
            long long value = static_cast<long long>(raw);
            if (bits == 32) {
                value = static_cast<std::int32_t>(raw);
            } else if (bits == 16) {
                value = static_cast<std::int16_t>(raw);
            } else if (bits == 8) {
                value = static_cast<std::int8_t>(raw);
            }
            AppendPrintf(NarrowSpec(conv, "ll", true), value);
        } else {
            const unsigned long long value = bits == 64 ? raw : raw & ((1ULL << bits) - 1);
            AppendPrintf(NarrowSpec(conv, "ll", true), value);
        }
    }

    void Pad(std::u16string_view body, const Conversion& conv)
    {
        const std::size_t width = conv.width > 0 ? static_cast<std::size_t>(conv.width) : 0;
        const std::size_t fill = width > body.size() ? width - body.size() : 0;
        if (!conv.left) {
            out_.append(fill, u' ');
        }
        out_.append(body);
        if (conv.left) {
            out_.append(fill, u' ');
        }
    }

    void WriteCharacter(const Conversion& conv)
    {
        if (conv.length != Length::None && conv.length != Length::Short && conv.length != Length::Long &&
            conv.length != Length::Wide) {
            Fail(conv, u"has a length modifier that does not apply to characters");
        }
        const CXString::FormatArg& arg = Take(conv);
        if (!IsInteger(arg)) {
            --next_;
            FailKind(conv, u"an integer", arg.kind());
        }
        char16_t c = static_cast<char16_t>(IntegerBitsOf(arg) & 0xFFFF);
        if (conv.length == Length::Short) {
            // %hc: one byte of the ANSI code page.
            const char byte = static_cast<char>(IntegerBitsOf(arg) & 0xFF);
            const std::u16string decoded = DecodeCp1252(std::string_view(&byte, 1));
            c = decoded.empty() ? kReplacement : decoded[0];
        }
        Pad(std::u16string_view(&c, 1), conv);
    }

    void WriteText(const Conversion& conv)
    {
        // %s, %ls, %ws and %lS, %wS are wide; %S, %hs and %hS are narrow.
        bool narrow = conv.conversion == u'S';
        if (conv.length == Length::Short) {
            narrow = true;
        } else if (conv.length == Length::Long || conv.length == Length::Wide) {
            narrow = false;
        } else if (conv.length != Length::None) {
            Fail(conv, u"has a length modifier that does not apply to texts");
        }
        const CXString::FormatArg& arg = Take(conv);
        const auto wanted = narrow ? CXString::FormatArg::Kind::NarrowText : CXString::FormatArg::Kind::WideText;
        // A bare nullptr arrives as a null pointer; it prints as a null text would.
        const bool nullPointer = arg.kind() == CXString::FormatArg::Kind::Pointer && arg.asPointer() == nullptr;
        if (arg.kind() != wanted && !nullPointer) {
            --next_;
            FailKind(conv, narrow ? u"a narrow text" : u"a wide text", arg.kind());
        }
        // With a precision the text need not be terminated: nothing past it is read.
        const std::size_t limit = conv.precision >= 0 ? static_cast<std::size_t>(conv.precision) : SIZE_MAX;
        std::u16string body;
        if (nullPointer || (narrow ? arg.asNarrow() == nullptr : arg.asWide() == nullptr)) {
            body = std::u16string(u"(null)").substr(0, limit);
        } else if (narrow) {
            const char* text = arg.asNarrow();
            body = DecodeCp1252(std::string_view(text, conv.precision >= 0 ? strnlen(text, limit) : std::strlen(text)));
        } else {
            const char16_t* text = arg.asWide();
            std::size_t n = 0;
            while (n < limit && text[n] != 0) {
                ++n;
            }
            body.assign(text, n);
            // Precision counts code units, but a cut never leaves half a surrogate pair behind.
            if (n == limit && n > 0 && IsHighSurrogate(body.back())) {
                body.pop_back();
            }
        }
        Pad(body, conv);
    }

    void WritePointer(const Conversion& conv)
    {
        if (conv.length != Length::None) {
            Fail(conv, u"has a length modifier that does not apply to pointers");
        }
        const CXString::FormatArg& arg = Take(conv);
        if (arg.kind() != CXString::FormatArg::Kind::Pointer) {
            --next_;
            FailKind(conv, u"a pointer", arg.kind());
        }
        // As on 64-bit Windows: sixteen upper-case hexadecimal digits, no prefix.
        const auto value = reinterpret_cast<std::uintptr_t>(arg.asPointer());
        char16_t digits[16];
        for (int k = 0; k < 16; ++k) {
            digits[15 - k] = u"0123456789ABCDEF"[(value >> (4 * k)) & 0xF];
        }
        Pad(std::u16string_view(digits, 16), conv);
    }

    void WriteDouble(const Conversion& conv)
    {
        if (conv.length != Length::None && conv.length != Length::Long && conv.length != Length::LongDouble) {
            Fail(conv, u"has a length modifier that does not apply to floating-point numbers");
        }
        CheckPrecision(conv);
        const CXString::FormatArg& arg = Take(conv);
        if (arg.kind() != CXString::FormatArg::Kind::Double) {
            --next_;
            FailKind(conv, u"a floating-point number", arg.kind());
        }
        AppendPrintf(NarrowSpec(conv, "", true), arg.asDouble());
    }

    const char16_t* format_;
    const CXString::FormatArg* args_;
    std::size_t count_;
    std::size_t next_ = 0;
    std::u16string out_;
};

}  // namespace

// ---- construction and access ---------------------------------------------------------------------

CXString::CXString(const char16_t* text)
{
    if (text != nullptr) {
        text_ = text;
    }
}

CXString::CXString(const char16_t* text, std::size_t length)
{
    if (text != nullptr) {
        text_.assign(text, length);
    }
}

CXString CXString::FromMultiByte(std::string_view bytes, unsigned codePage)
{
    CheckCodePage(codePage, u"CXString::FromMultiByte");
    return CXString(codePage == kCodePageUtf8 ? platform::ToUtf16(bytes) : DecodeCp1252(bytes));
}

CXString CXString::FromAscii(std::string_view ascii)
{
    std::u16string text;
    text.reserve(ascii.size());
    for (char c : ascii) {
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(byte < 0x80 ? char16_t{byte} : kReplacement);
    }
    return CXString(std::move(text));
}

char16_t CXString::GetAt(std::size_t index) const
{
    if (index >= text_.size()) {
        T2_THROW(InvalidArgument, u"CXString::GetAt", u"index %zu is past the end of %zu characters", index,
                 text_.size());
    }
    return text_[index];
}

// ---- formatting ----------------------------------------------------------------------------------

void CXString::FormatList(const char16_t* format, const FormatArg* args, std::size_t count)
{
    // Built aside first: an argument may be this text itself, and a failure leaves it unchanged.
    std::u16string result = Formatter(format, args, count).Run();
    text_ = std::move(result);
}

void CXString::AppendFormatList(const char16_t* format, const FormatArg* args, std::size_t count)
{
    const std::u16string result = Formatter(format, args, count).Run();
    text_ += result;
}

// ---- comparison and search -----------------------------------------------------------------------

int CXString::Compare(const CXString& other) const
{
    return Sign(text_.compare(other.text_));
}

int CXString::CompareNoCase(const CXString& other) const
{
    const std::size_t n = std::min(text_.size(), other.text_.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t a = FoldUnit(text_[i]);
        const char16_t b = FoldUnit(other.text_[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return text_.size() < other.text_.size() ? -1 : (text_.size() > other.text_.size() ? 1 : 0);
}

int CXString::Find(const CXString& what, int start) const
{
    const std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
    if (from > text_.size()) {
        return -1;
    }
    const std::size_t at = text_.find(what.text_, from);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CXString::Find(char16_t what, int start) const
{
    const std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
    if (from >= text_.size()) {
        return -1;
    }
    const std::size_t at = text_.find(what, from);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CXString::ReverseFind(char16_t what) const
{
    const std::size_t at = text_.rfind(what);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

CXString CXString::Mid(int first, int count) const
{
    const std::size_t from = first < 0 ? 0 : static_cast<std::size_t>(first);
    if (from >= text_.size()) {
        return CXString();
    }
    const std::size_t n = count < 0 ? std::u16string::npos : static_cast<std::size_t>(count);
    return CXString(text_.substr(from, n));
}

CXString CXString::Left(int count) const
{
    if (count <= 0) {
        return CXString();
    }
    return CXString(text_.substr(0, static_cast<std::size_t>(count)));
}

CXString CXString::Right(int count) const
{
    if (count <= 0) {
        return CXString();
    }
    const std::size_t n = std::min(text_.size(), static_cast<std::size_t>(count));
    return CXString(text_.substr(text_.size() - n));
}

CXString CXString::Tokenize(const CXString& delimiters, int& position) const
{
    if (position < 0) {
        T2_THROW(InvalidArgument, u"CXString::Tokenize", u"position %d is negative", position);
    }
    const std::size_t from = static_cast<std::size_t>(position);
    if (from < text_.size()) {
        if (delimiters.IsEmpty()) {
            // ATL answers the rest here without moving the position, so a loop would never end;
            // moving to the end makes the next call report that nothing is left.
            position = static_cast<int>(text_.size());
            return CXString(text_.substr(from));
        }
        const std::size_t tokenStart = text_.find_first_not_of(delimiters.text_, from);
        if (tokenStart != std::u16string::npos) {
            std::size_t tokenEnd = text_.find_first_of(delimiters.text_, tokenStart);
            if (tokenEnd == std::u16string::npos) {
                tokenEnd = text_.size();
            }
            // Past the token and the one delimiter that ended it, as ATL does.
            position = static_cast<int>(tokenEnd + 1);
            return CXString(text_.substr(tokenStart, tokenEnd - tokenStart));
        }
    }
    position = -1;
    return CXString();
}

// ---- changes ---------------------------------------------------------------------------------------

CXString& CXString::MakeUpper()
{
    for (char16_t& c : text_) {
        c = ToUpperUnit(c);
    }
    return *this;
}

CXString& CXString::MakeLower()
{
    for (char16_t& c : text_) {
        c = ToLowerUnit(c);
    }
    return *this;
}

CXString& CXString::Trim()
{
    return TrimRight().TrimLeft();
}

CXString& CXString::TrimLeft()
{
    std::size_t n = 0;
    while (n < text_.size() && IsSpace(text_[n])) {
        ++n;
    }
    text_.erase(0, n);
    return *this;
}

CXString& CXString::TrimRight()
{
    std::size_t n = text_.size();
    while (n > 0 && IsSpace(text_[n - 1])) {
        --n;
    }
    text_.resize(n);
    return *this;
}

int CXString::Replace(const CXString& oldText, const CXString& newText)
{
    if (oldText.IsEmpty()) {
        return 0;
    }
    // Copies, since either text may be this one.
    const std::u16string from = oldText.text_;
    const std::u16string to = newText.text_;
    std::u16string result;
    int count = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t hit = text_.find(from, at);
        if (hit == std::u16string::npos) {
            break;
        }
        result.append(text_, at, hit - at);
        result += to;
        at = hit + from.size();
        ++count;
    }
    if (count > 0) {
        result.append(text_, at, std::u16string::npos);
        text_ = std::move(result);
    }
    return count;
}

// ---- code pages ------------------------------------------------------------------------------------

ByteBuffer CXString::GetAsMultiByte(unsigned codePage) const
{
    const std::string bytes = ToMultiByte(codePage);
    ByteBuffer buffer;
    buffer.append(bytes.data(), bytes.size());
    buffer.appendByte(0);
    return buffer;
}

std::string CXString::ToMultiByte(unsigned codePage) const
{
    CheckCodePage(codePage, u"CXString::GetAsMultiByte");
    return codePage == kCodePageUtf8 ? platform::ToUtf8(text_) : EncodeCp1252(text_);
}

std::string CXString::ToUtf8() const
{
    return platform::ToUtf8(text_);
}
