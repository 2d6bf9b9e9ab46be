// Decodes a PNG with libpng and writes "width height" and then the RGB bytes, row by row,
// to standard output: an independent reader for the screenshots.
#include <png.h>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: png_decode FILE\n");
        return 2;
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        fprintf(stderr, "png_decode: %s\n", image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        fprintf(stderr, "png_decode: %s\n", image.message);
        return 1;
    }
    printf("%u %u\n", image.width, image.height);
    fwrite(pixels.data(), 1, pixels.size(), stdout);
    return 0;
}
