#include "frontends/png.hpp"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace frontends {
namespace {

void SetError(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
}

// libpng reports errors by longjmp; keep the message and jump back into
// WritePng. Only libpng's C frames lie in between, so no destructor is skipped.
void OnPngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text != nullptr) *text = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

struct EncodeJob {
  std::FILE* file;
  const std::string* name;
  int width, height, depth;
  bool indexed;
  const png_color* palette;
  int palette_size;
  png_bytep* rows;
};

// Kept apart so that nothing set after the setjmp lives in this frame.
bool Encode(const EncodeJob& job, std::string* error) {
  std::string png_message;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &png_message, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    SetError(error, "cannot write " + *job.name + ": out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    SetError(error, "cannot write " + *job.name + ": " + png_message);
    return false;
  }
  png_init_io(png, job.file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height), job.depth,
               job.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job.indexed) png_set_PLTE(png, info, job.palette, job.palette_size);
  // Art pictures are long runs of few colours: run-length matching finds
  // them at a fraction of the default search's cost.
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  png_write_image(png, job.rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(job.file) != 0 || std::ferror(job.file)) {
    SetError(error, "cannot write " + *job.name + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

bool ConsistentPicture(const pc::Picture& picture) {
  return picture.width > 0 && picture.height > 0 &&
         picture.pixels.size() == static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
}

}  // namespace

bool WriteIndexedPng(std::FILE* file, const std::string& name, const pc::Picture& picture, std::string* error) {
  if (!ConsistentPicture(picture)) {
    SetError(error, "cannot write " + name + ": empty or inconsistent picture");
    return false;
  }
  // The picture's colours in order of first appearance, while they fit a palette.
  std::unordered_map<uint32_t, uint8_t> index_of;
  std::vector<png_color> palette;
  std::vector<png_byte> indices(picture.pixels.size());
  bool indexed = true;
  uint32_t last = ~0u;
  uint8_t last_index = 0;
  for (size_t i = 0; i < picture.pixels.size() && indexed; ++i) {
    const uint32_t p = picture.pixels[i];
    if (p != last) {
      auto [it, added] = index_of.try_emplace(p, static_cast<uint8_t>(palette.size()));
      if (added) {
        if (palette.size() == 256) {
          indexed = false;
          break;
        }
        palette.push_back({static_cast<png_byte>(p >> 16), static_cast<png_byte>(p >> 8), static_cast<png_byte>(p)});
      }
      last = p;
      last_index = it->second;
    }
    indices[i] = last_index;
  }
  const size_t width = static_cast<size_t>(picture.width);
  const int depth = indexed && palette.size() <= 16 ? 4 : 8;
  std::vector<png_byte> data;
  size_t row_bytes = 0;
  if (indexed && depth == 4) {
    row_bytes = (width + 1) / 2;
    data.assign(row_bytes * static_cast<size_t>(picture.height), 0);
    for (size_t y = 0; y < static_cast<size_t>(picture.height); ++y) {
      for (size_t x = 0; x < width; ++x) {
        data[y * row_bytes + x / 2] |= static_cast<png_byte>(indices[y * width + x] << (x % 2 == 0 ? 4 : 0));
      }
    }
  } else if (indexed) {
    row_bytes = width;
    data = std::move(indices);
  } else {
    row_bytes = width * 3;
    data.resize(row_bytes * static_cast<size_t>(picture.height));
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      const uint32_t p = picture.pixels[i];
      data[i * 3 + 0] = static_cast<png_byte>(p >> 16);
      data[i * 3 + 1] = static_cast<png_byte>(p >> 8);
      data[i * 3 + 2] = static_cast<png_byte>(p);
    }
  }
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = data.data() + y * row_bytes;

  const EncodeJob job{file, &name, picture.width, picture.height, depth, indexed, palette.data(),
                      static_cast<int>(palette.size()), rows.data()};
  return Encode(job, error);
}

bool WritePng(const std::string& path, const pc::Picture& picture, std::string* error) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
    SetError(error, "cannot write " + path + ": empty or inconsistent picture");
    return false;
  }

  std::vector<png_byte> rgb(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const uint32_t p = picture.pixels[i];
    rgb[i * 3 + 0] = static_cast<png_byte>(p >> 16);
    rgb[i * 3 + 1] = static_cast<png_byte>(p >> 8);
    rgb[i * 3 + 2] = static_cast<png_byte>(p);
  }
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = rgb.data() + y * static_cast<size_t>(picture.width) * 3;

  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    SetError(error, "cannot create " + path + ": " + std::strerror(errno));
    return false;
  }
  std::string png_message;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &png_message, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    SetError(error, "cannot write " + path + ": out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    SetError(error, "cannot write " + path + ": " + png_message);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);

  // A full disk shows up at the flush or the close, not at the writes.
  const bool written = std::fflush(file) == 0 && !std::ferror(file);
  const int saved_errno = errno;
  if (std::fclose(file) != 0 || !written) {
    SetError(error, "cannot write " + path + ": " + std::strerror(written ? errno : saved_errno));
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, pc::Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  }
  return true;
}

}  // namespace frontends
