#include "host/Watermark.h"

#include "host/CorePostScript.h"
#include "host/PluginModule.h"

#include <cmath>

namespace host {

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

WatermarkParts ComposeWatermark(const WatermarkRequest& request, const PageGeometry& page)
{
    const double width = page.PixelWidth();
    const double length = page.PixelLength();
    const double diagonal = std::hypot(width, length);
    // Device space grows downwards: a negative angle climbs to the right.
    const double angle = -std::atan2(length, width) * 180.0 / 3.14159265358979323846;
    const std::string text = coreps::String(request.text);
    WatermarkParts parts;
    // The size makes the text span two thirds of the diagonal, and at most a sixth of the page's width high.
    parts.setup = "\r\n/TLVWatermark {count 0 gt {dup type /booleantype eq {pop} if} if\r\n"
                  " gsave " +
                  coreps::Number(width / 2) + " " + coreps::Number(length / 2) + " translate " + coreps::Number(angle) +
                  " rotate\r\n /Helvetica-Latin1 findfont 1 scalefont setfont " + text +
                  " stringwidth pop dup 0 gt {" + coreps::Number(diagonal * 2 / 3) + " exch div} {pop 1} ifelse " +
                  coreps::Number(width / 6) + " 2 copy gt {exch} if pop\r\n" +
                  " dup /Helvetica-Latin1 exch Fs 0.35 mul " + text +
                  " stringwidth pop 2 div neg exch moveto 0.8 setgray " + text + " show grestore} bind def\r\n";
    parts.page = "TLVWatermark\r\n";
    parts.end = "userdict /TLVWatermark undef\r\n";
    return parts;
}

std::vector<std::uint8_t> WatermarkRecord(const WatermarkParts& parts, const WatermarkRequest& request)
{
    constexpr std::size_t kHeader = 32;
    std::vector<std::uint8_t> record(kHeader, 0);
    const auto add = [&](const std::string& part, std::size_t offsetWord) {
        PutU32(record, offsetWord, static_cast<std::uint32_t>(record.size()));
        PutU32(record, offsetWord + 4, static_cast<std::uint32_t>(part.size()));
        record.insert(record.end(), part.begin(), part.end());
    };
    add(parts.page, 8);
    add(parts.end, 16);
    add(parts.setup, 24);
    PutU32(record, 0, static_cast<std::uint32_t>(record.size()));
    PutU32(record, 4, kWatermarkAtPageSetup | (request.firstPageOnly ? kWatermarkFirstPageOnly : 0));
    return record;
}

void SendWatermark(DeviceContext& dc, const WatermarkRequest& request)
{
    const std::vector<std::uint8_t> record = WatermarkRecord(ComposeWatermark(request, dc.Geometry()), request);
    std::vector<std::uint8_t> answer(1, 0xFF);
    const ULONG result = dc.Escape(kWatermarkEscape, record, &answer);
    if (result != 1)
        throw HostError("the plug-in refused the watermark (its escape answered " + std::to_string(result) + ")");
}

}  // namespace host
