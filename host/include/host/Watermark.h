// Watermark: the client's side of a watermark, as the maker's print dialog composes one: a text
// drawn large and light across the page, diagonally from the lower left to the upper right, under
// the page's own marks, as PostScript in the three parts of the plug-in's watermark escape
// (OEMESC_SET_WATERMARK, 0xF4357504):
//
//   the set-up part   defines TLVWatermark (once per job, at the end of the job's set-up)
//   the page part     calls it (at each page's set-up; with firstPageOnly only the first page's)
//   the end part      forgets it (at the end of the document)
//
// The record is eight little-endian DWORDs (total size, flags, then offset and length of the page
// part, of the end part and of the set-up part) followed by the three parts. The plug-in writes a
// "true " or "false " before each page part; TLVWatermark takes it off the stack.
#pragma once

#include "host/DeviceContext.h"
#include "host/Paper.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The escape's code and the flags used: the page part at the page's set-up, on the first page only.
constexpr std::uint32_t kWatermarkEscape = 0xF4357504;
constexpr std::uint32_t kWatermarkAtPageSetup = 0x10;
constexpr std::uint32_t kWatermarkFirstPageOnly = 0x20;

struct WatermarkRequest {
    std::u16string text;         // Latin-1 characters are drawn, others as "?"
    bool firstPageOnly = false;
};

// The three parts' PostScript for pages of that geometry (drawn in the core's device space).
struct WatermarkParts {
    std::string setup;
    std::string page;
    std::string end;
};
WatermarkParts ComposeWatermark(const WatermarkRequest& request, const PageGeometry& page);

// The escape's input record for the parts, with the flags of the request.
std::vector<std::uint8_t> WatermarkRecord(const WatermarkParts& parts, const WatermarkRequest& request);

// Sends the watermark for the device context's pages through the escape, with a one-byte output as
// the dialog gives it; an answer other than 1 throws HostError.
void SendWatermark(DeviceContext& dc, const WatermarkRequest& request);

}  // namespace host
