// CWmUtil: the rendering-utility library's image codecs: a baseline JPEG encoder that takes an
// image one row at a time, the PostScript ASCII85 and run-length decoders, an ASCII85 encoder, a
// hexadecimal reader as readhexstring reads, and a byte search. Made by
// IRenderingUtilitiesLibrary::CreateWmUtil; one image is encoded at a time.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteBuffer;

class CWmUtil {
public:
    virtual ~CWmUtil() = default;

    // Set directly by the program before each image: 1 for three components (RGB), else one (grey).
    int m_nColorSpace = 0;
    // Optimised Huffman tables (smaller data, a second pass over the coefficients).
    bool m_bOptimize = false;

    // Quality 0 to 100, smoothing 0 to 100, DCT method 0 (integer), 1 (fast integer) or 2 (floating
    // point); a value out of range is clamped.
    virtual void SetJpegQuality(int quality) = 0;
    virtual void SetJpegSmoothing(int smoothing) = 0;
    virtual void SetJpegDCTMethod(int method) = 0;

    // The offset of pattern in buffer: forwards, the first match that starts at or after start;
    // backwards, the last one that starts at or before start. -1 when there is none (also for a
    // start outside the buffer or an empty pattern).
    virtual std::int64_t FindSubBuffer(const void* buffer, std::size_t length, const void* pattern,
                                       std::size_t patternLength, std::int64_t start, bool backwards) const = 0;

    // Appends to out up to wanted bytes decoded from the hexadecimal digits of data, skipping every
    // other character as readhexstring does (an odd last digit is taken as its high half); answers
    // the number of input bytes consumed, up to and with the last digit used.
    virtual std::size_t ReadHexString(const void* data, std::size_t length, std::size_t wanted, ByteBuffer& out) const = 0;

    // PostScript RunLengthDecode: appends runs to out until the end-of-data byte 128, the end of
    // the input or, in the pointer form, until out holds wanted bytes (a run is never cut). The
    // end-of-data byte counts as consumed, also right after the wanted bytes. False when the input
    // ends inside a run.
    virtual bool RunLengthDecode(const void* data, std::size_t length, std::size_t wanted, ByteBuffer& out,
                                 std::size_t& consumed) const = 0;
    virtual bool RunLengthDecode(const ByteBuffer& in, ByteBuffer& out, std::size_t& consumed) const = 0;

    // ASCII85 decoding of data (without "<~" and "~>"; white space is skipped), appended to out;
    // false for a character outside the alphabet, a group beyond 32 bits or a final group of one.
    virtual bool ASCII85Decode(const void* data, std::size_t length, ByteBuffer& out) const = 0;
    // Appends the ASCII85 text of data, in lines of at most 76 characters ending in "\r\n", closed
    // by "~>" (no "<~", which the ASCII85Decode filter does not take). No line begins with '%'.
    virtual void ASCII85EncodeBlock(ByteBuffer& out, const void* data, std::size_t length) const = 0;

    // Takes row rowNumber (1 to height) of a width x height image, width x components bytes. At
    // row 1 any image in progress is dropped and a new one begins. After the last row, jpeg holds
    // the baseline JPEG data (malloc'd: the caller releases it with free), size its length, and the
    // length is the answer; before it, jpeg is left alone and the answer is 0. A row out of order,
    // a null row or a bad size throws ExceptionInvalidArgument; an encoder failure throws
    // ExceptionInternalError; either drops the image.
    virtual std::size_t JPEGEncoder(unsigned char*& jpeg, const unsigned char* row, std::size_t& size, int width,
                                    int height, int rowNumber) = 0;
};
