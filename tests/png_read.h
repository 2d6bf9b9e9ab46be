// PNG files read back by libpng, an independent reader for what the program writes.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// RGB bytes as libpng decodes them, row by row, and the size; empty when it cannot decode.
inline std::vector<uint8_t> decode_png(const std::string& path, unsigned* w, unsigned* h) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    *w = image.width;
    *h = image.height;
    return rgb;
}
