// Screenshots: 8-bit RGB PNG files through libpng, written whole to a
// temporary name and renamed over the target.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/video.h"

namespace kova {

namespace {

// libpng reports errors by longjmp; nothing with a destructor may live
// between the setjmp and the calls that can fail.
bool writepng(FILE* f, const uint8_t* const* rows, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

int video_writepng(const char* path, const uint32_t* xrgb, int width, int height)
{
    if (!path || !xrgb || width <= 0 || height <= 0)
        return 0;
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; i++) {
        rgb[3 * i] = uint8_t(xrgb[i] >> 16);
        rgb[3 * i + 1] = uint8_t(xrgb[i] >> 8);
        rgb[3 * i + 2] = uint8_t(xrgb[i]);
    }
    std::vector<const uint8_t*> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; y++)
        rows[size_t(y)] = rgb.data() + size_t(y) * width * 3;
    std::string tmp = std::string(path) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return 0;
    bool ok = writepng(f, rows.data(), width, height);
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path) != 0) {
        std::remove(tmp.c_str());
        return 0;
    }
    return 1;
}

} // namespace kova
