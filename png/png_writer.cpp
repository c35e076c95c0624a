/*
 * Encodes an image as an 8-bit RGB, non-interlaced PNG in memory with libpng, and writes those
 * bytes to a file. encode_png points a row table at the image's pixels and passes it in a PngJob.
 * encode drives libpng, whose write callback appends to the job's string and whose error callback
 * copies the message into the job and jumps back to encode's setjmp. A failure becomes a PngError
 * carrying that message.
 */
#include "png/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace png {

namespace {

// libpng reports errors by longjmp: encode() keeps only plain data in its
// frame, and the write callback turns a C++ failure into a libpng error so
// that no exception crosses libpng.
struct PngJob {
  std::string* bytes;
  int width;
  int height;
  png_bytep* rows;
  // Filled by on_error or encode; snprintf cuts a longer libpng message to fit the 256 bytes.
  char message[256];
};

void on_error(png_structp png, png_const_charp text) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", text);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    job->bytes->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    ok = false;
  }
  // png_error jumps away and does not return, so it is called only after the catch block has
  // ended, not inside it.
  if (!ok) png_error(png, "out of memory");
}

void on_flush(png_structp) {}

bool encode(PngJob* job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, on_error, on_warning);
  if (png == nullptr) {
    std::snprintf(job->message, sizeof job->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(job->message, sizeof job->message, "out of memory");
    return false;
  }
  // Every libpng error after this point returns here with setjmp nonzero; both structs are freed
  // and job->message already holds the text.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, job, on_write, on_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(job->width), static_cast<png_uint_32>(job->height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, job->rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string encode_png(const Image& image) {
  static_assert(sizeof(Rgb) == 3, "rows are handed to libpng as packed RGB bytes");
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    // libpng only reads the rows; its interface is not const-qualified.
    rows[static_cast<std::size_t>(y)] = reinterpret_cast<png_bytep>(const_cast<Rgb*>(&image.at(0, y)));
  }
  std::string bytes;
  PngJob job{&bytes, image.width(), image.height(), rows.data(), {}};
  if (!encode(&job)) throw PngError(std::string("cannot make the PNG: ") + job.message);
  return bytes;
}

void write_png(const std::string& path, const Image& image) {
  const std::string bytes = encode_png(image);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw PngError("cannot write " + path + ": " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Saved before fclose can change errno, so a failed write reports its own error.
  const int write_errno = errno;
  const bool closed = std::fclose(file) == 0;
  // A failed close reports fclose's errno; a failed write keeps the errno saved after fwrite.
  if (!written || !closed) throw PngError("cannot write " + path + ": " + std::strerror(written ? errno : write_errno));
}

}  // namespace png
