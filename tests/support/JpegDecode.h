// Decodes a JPEG stream with libjpeg, for tests that check what the encoder made: the picture's
// geometry, its kind and the quantization table it was made with.
#pragma once

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace jpegdecode {

struct Decoded {
    int width = 0;
    int height = 0;
    int components = 0;
    bool progressive = false;
    bool arithmetic = false;
    unsigned luminanceQuantDc = 0;  // the first entry of the first quantization table
    bool luminanceQuantAllOnes = false;
    std::string pixels;  // rows as they came, width x components bytes each
};

namespace detail {
struct Errors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
inline void OnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1);
}
inline void Quiet(j_common_ptr, int) {}

// Fills out; false for data libjpeg does not take. Only trivially destructible locals live here.
inline bool Run(const unsigned char* data, std::size_t size, Decoded& out, std::vector<unsigned char>& pixels)
{
    jpeg_decompress_struct cinfo{};
    Errors errors{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnError;
    errors.pub.emit_message = Quiet;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.components = cinfo.output_components;
    out.progressive = cinfo.progressive_mode != 0;
    out.arithmetic = cinfo.arith_code != 0;
    if (cinfo.quant_tbl_ptrs[0] != nullptr) {
        out.luminanceQuantDc = cinfo.quant_tbl_ptrs[0]->quantval[0];
        out.luminanceQuantAllOnes = true;
        for (int i = 0; i < DCTSIZE2; ++i)
            out.luminanceQuantAllOnes = out.luminanceQuantAllOnes && cinfo.quant_tbl_ptrs[0]->quantval[i] == 1;
    }
    const std::size_t row = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.components);
    pixels.resize(row * static_cast<std::size_t>(out.height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {pixels.data() + row * cinfo.output_scanline};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
}  // namespace detail

inline std::optional<Decoded> Decode(const std::string& jpeg)
{
    Decoded out;
    std::vector<unsigned char> pixels;
    if (!detail::Run(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), out, pixels))
        return std::nullopt;
    out.pixels.assign(pixels.begin(), pixels.end());
    return out;
}

// The peak signal-to-noise ratio of b against a, in dB (infinite for equal data).
inline double Psnr(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<unsigned char>(a[i]) - static_cast<double>(static_cast<unsigned char>(b[i]));
        sum += d * d;
    }
    if (sum == 0)
        return 1e9;
    const double mse = sum / static_cast<double>(a.size());
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace jpegdecode
