// The replacement image procset: the core driver's image procedures, the data procedures of every
// data source, and beginjpeg and endjpeg, which draw DCT data read from the job (jpegprocarray: 0 ASCII85
// text, 1 binary data). Sent inside the page before its first rewritten image; it uses the core
// driver's abbreviations of its prolog.
#include "renps/jpeg/PSJpeg.h"

#include <string_view>

namespace {

// clang-format off
constexpr std::string_view kProcsetLines[] = {
    "%%BeginResource: file Pscript_Win_Dib_L2 5.0 0",
    "% Pscript_Win_Dib_L2 with LZW and JPEG image data, created by Talvo for LZW encoding",
    "/iw 0 d/ih 0 d/im_save 0 d/s 0 d",
    "/polarity 0 d/smoothflag 0 d/mystring 0 d/bpc 0 d",
    "/maskcolor 0 d/mask? F d",
    "/setup1asciiproc{{currentfile mystring readhexstring !}}b",
    "/setup1binaryproc{{currentfile mystring readstring !}}b",
    "/setup2asciiproc{currentfile/ASCII85Decode filter/RunLengthDecode filter}b",
    "/setup2binaryproc{currentfile/RunLengthDecode filter}b",
    "/setup1asciidecodeproc{setup1asciiproc}b",
    "/setup1binarydecodeproc{setup1binaryproc}b",
    "/setupasciilzwproc{currentfile/ASCII85Decode filter/LZWDecode filter}b",
    "/setupbinarylzwproc{currentfile/LZWDecode filter}b",
    "/jpegasciiproc{currentfile/ASCII85Decode filter<</Relax 1>>/DCTDecode filter}b",
    "/jpegbinaryproc{currentfile<</Relax 1>>/DCTDecode filter}b",
    "/mycolorspace{bpc 24 eq{colspABC}{colspA}? setcolorspace}b",
    "/myimagedict 10 dict d myimagedict `/ImageType 1 d/MultipleDataSource F d E",
    "/imageprocarray[/setup1binaryproc load/setup1asciiproc load/setup2binaryproc load/setup2asciiproc load",
    "/setup1binarydecodeproc load/setup1asciidecodeproc load/setupasciilzwproc load/setupbinarylzwproc load]d",
    "/jpegprocarray[/jpegasciiproc load/jpegbinaryproc load]d",
    "/Q{/im_save save d}b",
    "/X{/im_save save d/mask? T d maskcolor scol}b",
    "/Z{im_save restore}b",
    "/Y{Z/mask? F d}b",
    "/imagetail{3{!}repeat/s ~ d/maskcolor ~ d/smoothflag ~ d}b",
    "/imageplace{4 2 roll + +S/polarity ~ d/bpc ~ d/ih ~ d/iw ~ d}b",
    "/imagematrix{/Width iw d/Height ih d/ImageMatrix[iw 0 0 ih 0 0]d/BitsPerComponent 8 d}b",
    "/imagesource{/DataSource imageprocarray s 0 lt{3}{s}? get exec d}b",
    "/doNimage{imagetail Q imageplace",
    "/mystring iw bpc 8 idiv mul fx string d mycolorspace",
    "myimagedict ` imagematrix/Decode bpc 24 eq{[0 1 0 1 0 1]}{[0 1]}? d imagesource E myimagedict image}b",
    "/doCMYKimage{imagetail Q imageplace/mystring iw 4 mul fx string d/DeviceCMYK setcolorspace",
    "myimagedict ` imagematrix/Decode[0 1 0 1 0 1 0 1]d imagesource E myimagedict image}b",
    "/doclutimage{/lut ~ d imagetail Q imageplace/mystring iw fx string d",
    "[/Indexed colspABC lut length 3 idiv 1 sub lut]setcolorspace",
    "myimagedict ` imagematrix/Decode[0 255]d imagesource E myimagedict image}b",
    "/doCMYKclutimage{/lut ~ d imagetail Q imageplace/mystring iw fx string d",
    "[/Indexed/DeviceCMYK lut length 4 idiv 1 sub lut]setcolorspace",
    "myimagedict ` imagematrix/Decode[0 255]d imagesource E myimagedict image}b",
    "/beginjpeg{/jpeg_save save d jpegprocarray ~ get/jpegimageproc ~ d",
    "4 2 roll + +S/bpc ~ d/ih ~ d/iw ~ d mycolorspace",
    "myimagedict ` imagematrix/Decode bpc 24 eq{[0 1 0 1 0 1]}{[0 1]}? d",
    "/DataSource jpegimageproc d E myimagedict image}bd",
    "/endjpeg{jpeg_save restore}bd",
    "%%EndResource",
};
// clang-format on

}  // namespace

ByteBuffer PSJpeg::GetImageProcset()
{
    ByteBuffer procset;
    for (const std::string_view line : kProcsetLines) {
        procset.appendAscii(line);
        procset.appendAscii("\r\n");
    }
    return procset;
}
