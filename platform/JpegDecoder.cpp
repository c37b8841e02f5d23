#include "platform/JpegDecoder.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <cstring>

#include <jpeglib.h>

// libjpeg reports errors through a callback that must not return. The standard way out is
// longjmp back to a setjmp point. A longjmp that skips a C++ destructor is undefined, so
// every libjpeg call is made from one of the small "stage" functions below, which hold
// nothing but pointers and plain values; the objects that need destroying (the QImage
// and the decompressor itself) live in decodeJpeg(), above the setjmp frames.
// Throwing from the callback instead would unwind through libjpeg's C frames, which are
// not built to be unwound.

namespace {

constexpr JDIMENSION largestSide = 16384;

struct ErrorManager {
    jpeg_error_mgr base; // first, so libjpeg's pointer to it is a pointer to us
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void failDecoding(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// A warning means the data is damaged (most often a truncated file, which libjpeg would
// otherwise pad with grey): such a picture is not shown.
void onMessage(j_common_ptr info, int level)
{
    if (level < 0)
        failDecoding(info);
}

void keepQuiet(j_common_ptr)
{
}

struct Decompressor {
    jpeg_decompress_struct info{};
    ErrorManager errors{};

    Decompressor()
    {
        info.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = failDecoding;
        errors.base.emit_message = onMessage;
        errors.base.output_message = keepQuiet;
    }
    // Safe whether or not creation ran or finished: destroy does nothing without memory.
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// Stage 1: read the header and start decompressing, with output as RGB or grey bytes.
bool startDecompressing(Decompressor* d, const unsigned char* data, unsigned long size)
{
    if (setjmp(d->errors.jump))
        return false;
    jpeg_create_decompress(&d->info);
    jpeg_mem_src(&d->info, data, size);
    jpeg_read_header(&d->info, TRUE);
    switch (d->info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        d->info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        d->info.out_color_space = JCS_RGB;
        break;
    default:
        std::strcpy(d->errors.message, "Unsupported JPEG colour space");
        return false;
    }
    jpeg_start_decompress(&d->info);
    return true;
}

// Stage 2: decode every row into `pixels`, laid out `bytesPerLine` apart, and finish.
bool readRows(Decompressor* d, unsigned char* pixels, long bytesPerLine)
{
    if (setjmp(d->errors.jump))
        return false;
    while (d->info.output_scanline < d->info.output_height) {
        JSAMPROW row = pixels + static_cast<long>(d->info.output_scanline) * bytesPerLine;
        jpeg_read_scanlines(&d->info, &row, 1);
    }
    jpeg_finish_decompress(&d->info);
    return true;
}

} // namespace

QImage decodeJpeg(QByteArrayView bytes, QString* failure)
{
    const auto fail = [failure](const char* message) {
        if (failure)
            *failure = QString::fromLatin1(message);
        return QImage();
    };
    if (bytes.isEmpty())
        return fail("Empty JPEG data");

    Decompressor d;
    if (!startDecompressing(&d, reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<unsigned long>(bytes.size())))
        return fail(d.errors.message);

    const JDIMENSION width = d.info.output_width;
    const JDIMENSION height = d.info.output_height;
    if (width == 0 || height == 0 || width > largestSide || height > largestSide)
        return fail("JPEG picture too large");
    const bool grey = d.info.output_components == 1;
    if (d.info.output_components != (grey ? 1 : 3))
        return fail("Unexpected JPEG component count");

    QImage image(static_cast<int>(width), static_cast<int>(height),
                 grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull())
        return fail("Out of memory for the JPEG picture");

    if (!readRows(&d, image.bits(), static_cast<long>(image.bytesPerLine())))
        return fail(d.errors.message);
    return image;
}
