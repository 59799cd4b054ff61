// What an application prints: a document whose pages are laid out for the page the device context
// gives (its size, orientation and resolution), one page at a time, so that a long document is never
// held as drawing calls all at once.
#pragma once

#include "host/Drawing.h"
#include "host/Paper.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class DocumentSource {
public:
    virtual ~DocumentSource() = default;
    // The document's name, as the application gives it to StartDoc.
    virtual std::u16string Name() const = 0;
    // How many pages it has on pages of that geometry.
    virtual int PageCount(const PageGeometry& page) const = 0;
    // Page index (from 0) laid out on that geometry.
    virtual Page PageAt(int index, const PageGeometry& page) const = 0;
};

// A plain text file, drawn in 10-point Courier with half-inch margins: as many lines a page as the
// page's length holds, lines longer than its width wrapped, tabs to the next multiple of eight,
// a form feed starting a new page. An empty text prints one empty page.
class TextDocument final : public DocumentSource {
public:
    // The characters of a line and the lines of a page the layout uses, for a page geometry.
    static int CharactersPerLine(const PageGeometry& page);
    static int LinesPerPage(const PageGeometry& page);

    // text is UTF-8 (a byte order mark is dropped). Throws InputError naming sourceName for text that
    // is not UTF-8 (with the offset of the first bad byte) or holds a NUL byte (not text).
    TextDocument(std::u16string name, std::string_view text, const std::string& sourceName);
    // The largest file read, in bytes (64 MiB).
    static constexpr std::uintmax_t kLargestFile = 64 * 1024 * 1024;
    // The file at path, or standard input for "-"; named after the file. Throws InputError naming
    // the file when it is missing, not a regular file, larger than kLargestFile or unreadable, and as
    // above.
    static TextDocument FromFile(const std::string& path);

    std::u16string Name() const override { return name_; }
    int PageCount(const PageGeometry& page) const override;
    Page PageAt(int index, const PageGeometry& page) const override;

private:
    const std::vector<std::vector<std::u16string>>& Layout(const PageGeometry& page) const;

    std::u16string name_;
    std::vector<std::u16string> lines_;  // a form feed is a line of its own, "\f"
    mutable std::optional<PageGeometry> laidOutFor_;
    mutable std::vector<std::vector<std::u16string>> pages_;
};

// The sample job: each page has a heading, text lines (with characters beyond ASCII and the
// characters a PostScript string must escape), a filled rectangle, a stroked triangle and one
// 24-bit raster image drawn through DrvStretchBlt.
class SampleDocument final : public DocumentSource {
public:
    explicit SampleDocument(int pages, std::u16string name = u"Sample");
    std::u16string Name() const override { return name_; }
    int PageCount(const PageGeometry&) const override { return pages_; }
    Page PageAt(int index, const PageGeometry& page) const override;

private:
    int pages_;
    std::u16string name_;
};

// The raster images the tests and benchmarks draw, one of each form the core writes (see
// CorePostScript.h): smooth pictures go out uncompressed, banded ones as run-length data, the
// icon is what JPEG does not make smaller (its data is shorter than JPEG's own tables), and the
// 1-bit and PNG sources take their own procedures.
enum class Picture {
    SmoothGrey,    // 8-bit grey
    SmoothColour,  // 24-bit RGB
    BandedGrey,    // 8-bit grey in flat blocks of 8 x 8 pixels
    BandedColour,  // 24-bit RGB, grey levels in flat blocks of 8 x 8 pixels
    Icon,          // the smooth RGB picture in 12 x 12 pixels, whatever the size asked for
    Monochrome,    // 1 bit a pixel, a checker
    PngColour,     // the smooth RGB picture as a PNG file
};
// The picture's name ("smooth grey") and its bitmap of that many pixels (the icon's own size).
std::string PictureName(Picture picture);
Bitmap PictureBitmap(Picture picture, LONG width, LONG height);

// One raster image a page, a picture of the list each, drawn through one DDI call, and a line
// naming it.
class ImageDocument final : public DocumentSource {
public:
    struct Layout {
        LONG width = 240;  // the bitmap's pixels
        LONG height = 180;
        ImageCall call = ImageCall::StretchBlt;
        // The image stretched over the whole page; else four by three inches, an inch from the left
        // and two from the top (CopyBits: its top left corner there, 1:1).
        bool wholePage = false;
    };
    ImageDocument(std::u16string name, std::vector<Picture> pages, Layout layout);
    ImageDocument(std::u16string name, std::vector<Picture> pages)
        : ImageDocument(std::move(name), std::move(pages), Layout{})
    {
    }
    std::u16string Name() const override { return name_; }
    int PageCount(const PageGeometry&) const override { return static_cast<int>(pages_.size()); }
    Page PageAt(int index, const PageGeometry& page) const override;

private:
    std::u16string name_;
    std::vector<Picture> pages_;
    Layout layout_;
    std::vector<std::shared_ptr<const Bitmap>> bitmaps_;  // per page, each picture made once
};

// A document given as its pages, the same on every geometry.
class PageListDocument final : public DocumentSource {
public:
    PageListDocument(std::u16string name, std::vector<Page> pages) : name_(std::move(name)), pages_(std::move(pages)) {}
    std::u16string Name() const override { return name_; }
    int PageCount(const PageGeometry&) const override { return static_cast<int>(pages_.size()); }
    Page PageAt(int index, const PageGeometry&) const override { return pages_.at(static_cast<std::size_t>(index)); }

private:
    std::u16string name_;
    std::vector<Page> pages_;
};

}  // namespace host
