#include "host/Document.h"

#include "host/OutsideInput.h"
#include "host/PluginModule.h"

#include "platform/Utf16.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

constexpr double kMargin = 36;       // points on every side
constexpr double kFontSize = 10;     // Courier: each character 0.6 em wide
constexpr double kCharWidth = 6;
constexpr double kLeading = 12;
constexpr std::size_t kTabStop = 8;

// The text of the file, at most limit bytes.
std::string ReadAll(int descriptor, const std::string& named, std::uintmax_t limit)
{
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw InputError("cannot read " + named + ": " + std::strerror(errno));
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > limit)
            throw InputError(named + " holds more than the " + std::to_string(limit) + " bytes a document may have");
    }
}

std::u16string NameOf(const std::string& path)
{
    if (path == "-")
        return u"standard input";
    const std::size_t slash = path.rfind('/');
    return platform::ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

int TextDocument::CharactersPerLine(const PageGeometry& page)
{
    return std::max(1, static_cast<int>((page.PageWidth() - 2 * kMargin) / kCharWidth));
}

int TextDocument::LinesPerPage(const PageGeometry& page)
{
    return std::max(1, static_cast<int>((page.PageLength() - 2 * kMargin) / kLeading));
}

TextDocument::TextDocument(std::u16string name, std::string_view text, const std::string& sourceName)
    : name_(std::move(name))
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    std::size_t lineNumber = 1;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos)
            throw InputError(sourceName + " (line " + std::to_string(lineNumber) + "): holds a NUL byte, it is not text");
        if (!IsUtf8(line))
            throw InputError(sourceName + " (line " + std::to_string(lineNumber) + "): not UTF-8 text");
        // A form feed ends the page wherever it stands in the line.
        std::size_t piece = 0;
        for (;;) {
            const std::size_t feed = line.find('\f', piece);
            lines_.push_back(platform::ToUtf16(line.substr(piece, feed == std::string_view::npos ? line.npos : feed - piece)));
            if (feed == std::string_view::npos)
                break;
            lines_.push_back(u"\f");
            piece = feed + 1;
        }
        if (end == text.size())
            break;
        start = end + 1;
        ++lineNumber;
    }
    // A final line break ends the last line; it starts none.
    if (!lines_.empty() && lines_.back().empty() && !text.empty() && text.back() == '\n')
        lines_.pop_back();
}

TextDocument TextDocument::FromFile(const std::string& path)
{
    if (path == "-")
        return TextDocument(NameOf(path), ReadAll(STDIN_FILENO, "standard input", kLargestFile), "standard input");
    RefuseNul(path, "the document");
    const std::string named = "the document " + Quoted(path);
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        throw InputError(named + (error == ENOENT ? std::string(" does not exist")
                                                  : " cannot be opened: " + std::string(std::strerror(error))));
    }
    struct Closer {
        int descriptor;
        ~Closer() { close(descriptor); }
    } closer{descriptor};
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        throw InputError(named + " is not a file");
    return TextDocument(NameOf(path), ReadAll(descriptor, named, kLargestFile), named);
}

const std::vector<std::vector<std::u16string>>& TextDocument::Layout(const PageGeometry& page) const
{
    if (laidOutFor_ && *laidOutFor_ == page)
        return pages_;
    const std::size_t width = static_cast<std::size_t>(CharactersPerLine(page));
    const std::size_t height = static_cast<std::size_t>(LinesPerPage(page));
    pages_.assign(1, {});
    auto add = [&](std::u16string line) {
        if (pages_.back().size() == height)
            pages_.emplace_back();
        pages_.back().push_back(std::move(line));
    };
    for (const std::u16string& line : lines_) {
        if (line == u"\f") {
            pages_.emplace_back();
            continue;
        }
        std::u16string expanded;
        for (char16_t c : line) {
            if (c == u'\t')
                expanded.append(kTabStop - expanded.size() % kTabStop, u' ');
            else
                expanded += c;
        }
        if (expanded.empty()) {
            add(u"");
            continue;
        }
        for (std::size_t at = 0; at < expanded.size(); at += width)
            add(expanded.substr(at, width));
    }
    laidOutFor_ = page;
    return pages_;
}

int TextDocument::PageCount(const PageGeometry& page) const
{
    return static_cast<int>(Layout(page).size());
}

Page TextDocument::PageAt(int index, const PageGeometry& geometry) const
{
    const std::vector<std::u16string>& lines = Layout(geometry).at(static_cast<std::size_t>(index));
    Page page;
    const LONG size = geometry.YPixels(kFontSize);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find_first_not_of(u' ') == std::u16string::npos)
            continue;
        TextRun run;
        run.text = lines[i];
        run.origin = {geometry.XPixels(kMargin), geometry.YPixels(kMargin + kLeading * static_cast<double>(i + 1) - 2)};
        run.size = size;
        page.calls.push_back(DrawText{run});
    }
    return page;
}

SampleDocument::SampleDocument(int pages, std::u16string name) : pages_(pages), name_(std::move(name)) {}

Page SampleDocument::PageAt(int index, const PageGeometry& geometry) const
{
    const auto x = [&](double points) { return geometry.XPixels(points); };
    const auto y = [&](double points) { return geometry.YPixels(points); };
    Page page;
    TextRun heading;
    heading.text = u"Sample page " + platform::ToUtf16(std::to_string(index + 1)) + u" of " +
                   platform::ToUtf16(std::to_string(pages_));
    heading.origin = {x(54), y(72)};
    heading.size = y(18);
    heading.face = Typeface::Helvetica;
    page.calls.push_back(DrawText{heading});
    const std::u16string lines[] = {
        u"Text, shapes and a raster image, as an application draws them.",
        u"Beyond ASCII: Gr\u00FC\u00DFe aus Z\u00FCrich, na\u00EFve caf\u00E9, 20 \u20AC.",
        u"Escaped: (parentheses), a backslash \\ and 100% of it.",
    };
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        TextRun run;
        run.text = lines[i];
        run.origin = {x(54), y(110 + 14.0 * static_cast<double>(i))};
        run.size = y(10);
        page.calls.push_back(DrawText{run});
    }
    Shape rectangle;
    rectangle.points = {{x(54), y(170)}, {x(254), y(170)}, {x(254), y(270)}, {x(54), y(270)}};
    page.calls.push_back(DrawFill{rectangle, {30, 90, 200}});
    Shape triangle;
    triangle.points = {{x(300), y(170)}, {x(450), y(270)}, {x(300), y(270)}};
    triangle.lineWidth = x(3);
    page.calls.push_back(DrawStroke{triangle, {200, 30, 30}});

    // A gradient, different on every page.
    Bitmap bitmap = Bitmap::Blank(BMF_24BPP, 32, 32);
    for (LONG row = 0; row < bitmap.height; ++row) {
        for (LONG column = 0; column < bitmap.width; ++column) {
            std::uint8_t* pixel = bitmap.bits.data() + row * bitmap.Stride() + 3 * column;
            pixel[0] = static_cast<std::uint8_t>(row * 8);                  // blue
            pixel[1] = static_cast<std::uint8_t>(column * 8);               // green
            pixel[2] = static_cast<std::uint8_t>((index * 40 + 128) % 256);  // red
        }
    }
    DrawImage image;
    image.bitmap = std::move(bitmap);
    image.destination = {x(54), y(300), x(198), y(444)};
    image.call = ImageCall::StretchBlt;
    page.calls.push_back(std::move(image));
    return page;
}

std::string PictureName(Picture picture)
{
    switch (picture) {
    case Picture::SmoothGrey: return "smooth grey";
    case Picture::SmoothColour: return "smooth colour";
    case Picture::BandedGrey: return "banded grey";
    case Picture::BandedColour: return "banded colour";
    case Picture::Icon: return "icon";
    case Picture::Monochrome: return "monochrome";
    case Picture::PngColour: return "PNG colour";
    }
    return "picture";
}

Bitmap PictureBitmap(Picture picture, LONG width, LONG height)
{
    constexpr LONG kIconSide = 12;
    if (picture == Picture::Icon) {
        picture = Picture::SmoothColour;
        width = height = kIconSide;
    }
    const LONG w = std::max<LONG>(width - 1, 1);
    const LONG h = std::max<LONG>(height - 1, 1);
    // Ramps in each channel and a checker of soft steps: JPEG keeps it close and much smaller.
    const auto smooth = [&](LONG x, LONG y, int channel) {
        const LONG checker = ((x / 16 + y / 16) % 2) * 32;
        switch (channel) {
        case 0: return static_cast<std::uint8_t>(x * 200 / w + checker);
        case 1: return static_cast<std::uint8_t>(y * 200 / h + checker);
        default: return static_cast<std::uint8_t>((x + y) * 100 / (w + h) + 60 + checker);
        }
    };
    const auto banded = [](LONG x, LONG y) { return static_cast<std::uint8_t>(((x / 8 + y / 8) % 8) * 28 + 20); };
    switch (picture) {
    case Picture::SmoothGrey:
    case Picture::BandedGrey: {
        Bitmap bitmap = Bitmap::Blank(BMF_8BPP, width, height);
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                bitmap.bits[static_cast<std::size_t>(y * bitmap.Stride() + x)] =
                    picture == Picture::BandedGrey
                        ? banded(x, y)
                        : static_cast<std::uint8_t>((smooth(x, y, 0) + smooth(x, y, 1)) / 2);
        return bitmap;
    }
    case Picture::SmoothColour:
    case Picture::BandedColour:
    case Picture::Icon: {
        Bitmap bitmap = Bitmap::Blank(BMF_24BPP, width, height);
        for (LONG y = 0; y < height; ++y) {
            std::uint8_t* row = bitmap.bits.data() + static_cast<std::ptrdiff_t>(y) * bitmap.Stride();
            for (LONG x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    // Stored blue, green, red.
                    row[3 * x + c] = picture == Picture::BandedColour ? banded(x, y + 8) : smooth(x, y, 2 - c);
                }
            }
        }
        return bitmap;
    }
    case Picture::Monochrome: {
        Bitmap bitmap = Bitmap::Blank(BMF_1BPP, width, height);
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                if ((x / 6 + y / 6) % 2 == 0)
                    bitmap.bits[static_cast<std::size_t>(y * bitmap.Stride() + x / 8)] |=
                        static_cast<std::uint8_t>(0x80 >> (x % 8));
        return bitmap;
    }
    case Picture::PngColour: {
        std::vector<std::uint8_t> pixels;
        pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    pixels.push_back(smooth(x, y, c));
        return Bitmap::Png(width, height, 3, pixels);
    }
    }
    return Bitmap::Blank(BMF_24BPP, width, height);
}

ImageDocument::ImageDocument(std::u16string name, std::vector<Picture> pages, Layout layout)
    : name_(std::move(name)), pages_(std::move(pages)), layout_(layout)
{
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        std::size_t same = 0;
        while (same < i && pages_[same] != pages_[i])
            ++same;
        if (same < i)
            bitmaps_.push_back(bitmaps_[same]);
        else
            bitmaps_.push_back(std::make_shared<const Bitmap>(PictureBitmap(pages_[i], layout_.width, layout_.height)));
    }
}

Page ImageDocument::PageAt(int index, const PageGeometry& geometry) const
{
    const auto at = static_cast<std::size_t>(index);
    Page page;
    TextRun label;
    label.text = platform::ToUtf16(PictureName(pages_.at(at)));
    label.origin = {geometry.XPixels(72), geometry.YPixels(108)};
    label.size = geometry.YPixels(12);
    page.calls.push_back(DrawText{label});
    DrawImage image;
    image.bitmap = *bitmaps_[at];
    image.call = layout_.call;
    if (layout_.wholePage)
        image.destination = RECTL{0, 0, geometry.PixelWidth(), geometry.PixelLength()};
    else
        image.destination = RECTL{geometry.XPixels(72), geometry.YPixels(144), geometry.XPixels(360),
                                  geometry.YPixels(360)};
    page.calls.push_back(std::move(image));
    return page;
}

}  // namespace host
