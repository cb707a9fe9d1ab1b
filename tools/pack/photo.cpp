/*
 * Turns the pack's pictures into the forms the app is given: photos framed to a set size, PNGs
 * shrunk with their transparency, and panoramas as JPEGs with restart markers. readPhoto decodes
 * to tightly packed RGB, which framePhoto and shrink pass through one averaging resampler before
 * writeJpeg stores it. preparePanorama joins the same pieces, but spares a JPEG that is already
 * narrow enough from being decoded to pixels and encoded again. Functions that can fail return
 * false and put the reason in error; their other outputs count only after true.
 */
#include "tools/pack/photo.h"

#include <png.h>
#include <turbojpeg.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <fstream>

#include "tools/pack/media.h"

namespace tg::pack {

namespace {

std::vector<unsigned char> readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// EXIF orientation 2..8 undone: the picture as the camera's holder saw it.
Rgb upright(const Rgb& in, int orientation) {
  if (orientation <= 1 || orientation > 8) return in;
  // Orientations 5 to 8 include a quarter turn, so width and height change places.
  const bool swap = orientation >= 5;
  Rgb out{swap ? in.height : in.width, swap ? in.width : in.height, {}};
  out.pixels.resize(in.pixels.size());
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Works backwards: for each output pixel (x, y) it finds the source pixel (sx, sy), so no
      // output pixel is left unset.
      int sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = in.width - 1 - x;
          break;
        case 3:
          sx = in.width - 1 - x;
          sy = in.height - 1 - y;
          break;
        case 4:
          sy = in.height - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        // A quarter turn clockwise: from a 4x3 source comes a 3x4 picture whose top left pixel is
        // read from (0, 2), the source's bottom left.
        case 6:
          sx = y;
          sy = in.height - 1 - x;
          break;
        case 7:
          sx = in.width - 1 - y;
          sy = in.height - 1 - x;
          break;
        case 8:
          sx = in.width - 1 - y;
          sy = x;
          break;
        default:
          break;
      }
      const auto* s = &in.pixels[(static_cast<std::size_t>(sy) * in.width + sx) * 3];
      auto* d = &out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 3];
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return out;
}

// The part (sx, sy, sw, sh) of the source averaged into w x h pixels.
Rgb resample(const Rgb& in, double sx, double sy, double sw, double sh, int w, int h) {
  Rgb out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    // Each output pixel averages all source pixels its box touches, whole ones only, so neighbours
    // may share an edge pixel. With 10 columns averaged into 4, column 0 covers 0 to 2 and column
    // 1 covers 2 to 4. The clamps keep at least one pixel in the box, so enlarging repeats pixels
    // and n below is never 0.
    const int y0 = std::clamp(static_cast<int>(sy + sh * y / h), 0, in.height - 1);
    const int y1 =
        std::clamp(static_cast<int>(std::ceil(sy + sh * (y + 1) / h)), y0 + 1, in.height);
    for (int x = 0; x < w; ++x) {
      const int x0 = std::clamp(static_cast<int>(sx + sw * x / w), 0, in.width - 1);
      const int x1 =
          std::clamp(static_cast<int>(std::ceil(sx + sw * (x + 1) / w)), x0 + 1, in.width);
      unsigned long sum[3] = {0, 0, 0};
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx)
          for (int c = 0; c < 3; ++c)
            sum[c] += in.pixels[(static_cast<std::size_t>(yy) * in.width + xx) * 3 + c];
      const unsigned long n =
          static_cast<unsigned long>(y1 - y0) * static_cast<unsigned long>(x1 - x0);
      for (int c = 0; c < 3; ++c)
        out.pixels[(static_cast<std::size_t>(y) * w + x) * 3 + c] =
            static_cast<std::uint8_t>(sum[c] / n);
    }
  }
  return out;
}

// mgr must stay the first member: libjpeg only knows a pointer to it, and onJpegError casts that
// pointer back to the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Stands in for libjpeg's error_exit, which must not return to the library. The message is
// formatted before the jump, while the failing object still holds its details.
void onJpegError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

}  // namespace

// maxWidth is only a hint for decoding large JPEGs cheaply: the result may be wider than it, and a
// PNG comes back at full size. Zero or less turns it off.
bool readPhoto(const std::filesystem::path& file, Rgb& out, std::string& error, int maxWidth) {
  const MediaKind kind = mediaKind(file);
  if (kind == MediaKind::Png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
      error = image.message;
      return false;
    }
    // The format has to be set between the two read calls, since PNG_IMAGE_SIZE and the final read
    // both depend on it.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // Transparent parts show the popup's white.
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, out.pixels.data(), 0, nullptr)) {
      error = image.message;
      png_image_free(&image);
      return false;
    }
    return true;
  }
  if (kind != MediaKind::Jpeg) {
    error = "not a JPEG or PNG picture";
    return false;
  }
  const auto data = readAll(file);
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, space = 0;
  // Only the header is read here, so that the decoding size can be chosen before memory is taken
  // for the pixels.
  bool ok = tjDecompressHeader3(tj, data.data(), data.size(), &w, &h, &sub, &space) == 0;
  if (ok && maxWidth > 0 && w > maxWidth) {
    // The smallest scale the decoder offers that keeps at least maxWidth.
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    // Starts from the full size, so a factor is taken only when it makes the picture smaller. For
    // w = 8000 and maxWidth = 1500, 1/8 gives 1000 and is too small, while 1/4 gives 2000 and
    // beats 1/2.
    int bestW = w, bestH = h;
    for (int i = 0; i < count; ++i) {
      const int sw = TJSCALED(w, factors[i]);
      if (sw >= maxWidth && sw < bestW) {
        bestW = sw;
        bestH = TJSCALED(h, factors[i]);
      }
    }
    w = bestW;
    h = bestH;
  }
  if (ok) {
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<std::size_t>(w) * h * 3);
    // The decoder finds the scale again from w and h, so both must come from the same factor. A
    // pitch of 0 means rows without padding.
    ok = tjDecompress2(tj, data.data(), data.size(), out.pixels.data(), w, 0, h, TJPF_RGB,
                       TJFLAG_ACCURATEDCT) == 0;
  }
  // The message belongs to the handle and must be fetched before tjDestroy.
  if (!ok) error = tjGetErrorStr2(tj);
  tjDestroy(tj);
  if (!ok) return false;
  // The decoder leaves the pixels as they are stored, so the EXIF turn is applied here. Without a
  // readable tag the picture stays as it is.
  const auto info = imageInfo(file);
  out = upright(out, info ? info->orientation : 1);
  return true;
}

Rgb framePhoto(const Rgb& photo, int width, int height, const std::string& fit,
               std::array<double, 2> focus, std::array<std::uint8_t, 3> background) {
  // Both are width over height: a shape greater than frame means the photo is relatively wider
  // than the frame. Heights must not be 0.
  const double frame = static_cast<double>(width) / height;
  const double shape = static_cast<double>(photo.width) / photo.height;
  if (fit == "fit") {
    // The whole photo, as large as the frame allows, centred on the background.
    const int w =
        shape > frame ? width : std::max(1, static_cast<int>(std::lround(height * shape)));
    const int h =
        shape > frame ? std::max(1, static_cast<int>(std::lround(width / shape))) : height;
    // A 4000x3000 photo in an 800x400 frame has shape 1.33 against 2, so it becomes 533x400 and
    // starts at column 133. The max with 1 above keeps extremely narrow photos from vanishing.
    const Rgb inner = resample(photo, 0, 0, photo.width, photo.height, w, h);
    Rgb out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (std::size_t i = 0; i < out.pixels.size(); i += 3)
      std::copy(background.begin(), background.end(),
                out.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    const int ox = (width - w) / 2, oy = (height - h) / 2;
    for (int y = 0; y < h; ++y)
      std::copy_n(&inner.pixels[static_cast<std::size_t>(y) * w * 3],
                  static_cast<std::size_t>(w) * 3,
                  &out.pixels[(static_cast<std::size_t>(y + oy) * width + ox) * 3]);
    return out;
  }
  // Crop: the largest part of the frame's shape, centred on the focus as far as the edges let.
  double sw = photo.width, sh = photo.height;
  if (shape > frame)
    sw = photo.height * frame;
  else
    sh = photo.width / frame;
  // The focus is a fraction of the photo, and the clamp keeps the cut inside it. For 4000x3000 in
  // an 800x400 frame sh is 2000: focus 0.5 gives sy = 500, while 0.9 would give 1700 and is held
  // at 1000.
  const double sx = std::clamp(focus[0] * photo.width - sw / 2, 0.0, photo.width - sw);
  const double sy = std::clamp(focus[1] * photo.height - sh / 2, 0.0, photo.height - sh);
  return resample(photo, sx, sy, sw, sh, width, height);
}

double photoScale(int photoWidth, int photoHeight, int frameWidth, int frameHeight,
                  const std::string& fit) {
  const double frame = static_cast<double>(frameWidth) / frameHeight;
  const double shape = static_cast<double>(photoWidth) / photoHeight;
  // Cropped, the photo's shorter side (relative to the frame) spans the frame; fitted, its
  // longer side does.
  const bool byHeight = (shape > frame) == (fit != "fit");
  // Photo pixels per frame pixel along the side that decides. A 1200x900 photo for an 800x400
  // frame gives 1200 / 800 = 1.5 when cropped, and 900 / 400 = 2.25 when fitted.
  const double s = byHeight ? static_cast<double>(photoHeight) / frameHeight
                            : static_cast<double>(photoWidth) / frameWidth;
  // At least 1, so a small photo still gets the frame's nominal size, and at most 2, which turns
  // the 2.25 above into 2.
  return std::clamp(s, 1.0, 2.0);
}

// Width and height are scaled separately, so the caller must choose a matching shape or accept
// distortion.
Rgb shrink(const Rgb& picture, int width, int height) {
  return resample(picture, 0, 0, picture.width, picture.height, width, height);
}

namespace {

bool encodeJpeg(const Rgb& picture, int quality, std::vector<unsigned char>& out,
                std::string& error) {
  // TurboJPEG allocates buf itself because it starts as null, so it has to be released with
  // tjFree, after its bytes are copied to out.
  tjhandle tj = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  const bool ok = tjCompress2(tj, picture.pixels.data(), picture.width, 0, picture.height, TJPF_RGB,
                              &buf, &size, TJSAMP_420, quality, TJFLAG_ACCURATEDCT) == 0;
  if (!ok) error = tjGetErrorStr2(tj);
  tjDestroy(tj);
  if (ok) out.assign(buf, buf + size);
  tjFree(buf);
  return ok;
}

bool writeAll(const std::filesystem::path& file, const std::vector<unsigned char>& bytes,
              std::string& error) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) error = "cannot be written";
  return static_cast<bool>(out);
}

}  // namespace

bool writeJpeg(const Rgb& picture, const std::filesystem::path& file, int quality,
               std::string& error) {
  std::vector<unsigned char> bytes;
  // Encoding comes first, so a failure there leaves an existing file untouched.
  return encodeJpeg(picture, quality, bytes, error) && writeAll(file, bytes, error);
}

bool shrinkPng(const std::filesystem::path& in, const std::filesystem::path& out, int maxSide,
               std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, in.c_str())) {
    error = image.message;
    return false;
  }
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  // Never enlarges: a picture already within maxSide is copied byte for byte, which also keeps its
  // original encoding.
  if (std::max(w, h) <= maxSide) {
    // The read was begun but will not be finished, so libpng's state has to be released by hand.
    png_image_free(&image);
    std::error_code ec;
    std::filesystem::copy_file(in, out, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) error = ec.message();
    return !ec;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> src(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, src.data(), 0, nullptr)) {
    error = image.message;
    png_image_free(&image);
    return false;
  }
  // One factor for both sides keeps the shape: 3000x1000 with maxSide 512 becomes 512x171.
  const double k = static_cast<double>(maxSide) / std::max(w, h);
  const int ow = std::max(1, static_cast<int>(std::lround(w * k)));
  const int oh = std::max(1, static_cast<int>(std::lround(h * k)));
  // Area averaging with colours weighted by their opacity, so that clear pixels lend no colour.
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(ow) * oh * 4);
  for (int y = 0; y < oh; ++y) {
    // Integer bounds make the blocks meet without overlap, as one block's end is the next one's
    // start; resample, by contrast, lets them share pixels.
    const int y0 = y * h / oh, y1 = std::max(y0 + 1, (y + 1) * h / oh);
    for (int x = 0; x < ow; ++x) {
      const int x0 = x * w / ow, x1 = std::max(x0 + 1, (x + 1) * w / ow);
      double sum[4] = {0, 0, 0, 0};
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
          const auto* p = &src[(static_cast<std::size_t>(yy) * w + xx) * 4];
          for (int c = 0; c < 3; ++c) sum[c] += p[c] * p[3];
          sum[3] += p[3];
        }
      auto* d = &dst[(static_cast<std::size_t>(y) * ow + x) * 4];
      // Colour is divided by the summed opacity, but opacity by the pixel count. One opaque red
      // and one clear pixel give full red at opacity 128, not a darkened red. A wholly clear block
      // has no opacity to divide by and gets colour 0.
      const double n = static_cast<double>(y1 - y0) * (x1 - x0);
      for (int c = 0; c < 3; ++c)
        d[c] = static_cast<std::uint8_t>(sum[3] > 0 ? std::lround(sum[c] / sum[3]) : 0);
      d[3] = static_cast<std::uint8_t>(std::lround(sum[3] / n));
    }
  }
  png_image outImage{};
  outImage.version = PNG_IMAGE_VERSION;
  outImage.width = static_cast<png_uint_32>(ow);
  outImage.height = static_cast<png_uint_32>(oh);
  outImage.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&outImage, out.c_str(), 0, dst.data(), 0, nullptr)) {
    error = outImage.message;
    return false;
  }
  return true;
}

// Walks the segments after the two-byte start of image and judges by the first restart interval
// definition. An interval of 0 means that restarts are off, so FF DD 00 04 00 08 gives true and
// the same with 00 00 gives false.
bool hasRestartMarkers(const std::vector<unsigned char>& jpeg) {
  std::size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    const unsigned marker = jpeg[i + 1];
    if (marker == 0xDA) return false;  // the first scan: no interval before it
    const std::size_t len = (static_cast<std::size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
    if (marker == 0xDD && len == 4 && i + 6 <= jpeg.size())
      return ((jpeg[i + 4] << 8) | jpeg[i + 5]) > 0;
    i += 2 + len;
  }
  return false;
}

// Copies the quantised DCT coefficients from one JPEG to the other without going through pixels,
// so the picture loses no quality. Only the entropy coding is done anew, now with restart markers.
bool addRestartMarkers(const std::vector<unsigned char>& data, std::vector<unsigned char>& out,
                       std::string& error) {
  jpeg_decompress_struct src{};
  jpeg_compress_struct dst{};
  // One error manager for both halves: either one's failure ends the copy.
  JpegError err{};
  // jpeg_std_error fills in the whole manager, so error_exit can only be replaced after it.
  src.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = onJpegError;
  dst.err = &err.mgr;
  unsigned char* outBuf = nullptr;
  unsigned long outSize = 0;
  jpeg_create_decompress(&src);
  jpeg_create_compress(&dst);
  bool ok = false;
  // Returns 0 at first; an error in any library call below comes back here with 1 and takes the
  // else branch. Both objects are created beforehand, so the destroy calls suit either outcome.
  if (setjmp(err.jump) == 0) {
    jpeg_mem_src(&src, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&src, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&src);
    // Also resets the compressor to its defaults, so the restart setting must come after it.
    jpeg_copy_critical_parameters(&src, &dst);
    // One restart interval per row of blocks: the decoder's unit of work.
    dst.restart_in_rows = 1;
    jpeg_mem_dest(&dst, &outBuf, &outSize);
    jpeg_write_coefficients(&dst, coefficients);
    // The coefficients live in src's memory and are mostly written out only now, so src must not
    // be finished or destroyed earlier.
    jpeg_finish_compress(&dst);
    jpeg_finish_decompress(&src);
    ok = true;
  } else {
    error = err.message;
  }
  jpeg_destroy_compress(&dst);
  jpeg_destroy_decompress(&src);
  if (ok) out.assign(outBuf, outBuf + outSize);
  // jpeg_mem_dest allocates with malloc and leaves the buffer to the caller; destroying dst does
  // not release it.
  std::free(outBuf);
  return ok;
}

bool addRestartMarkers(const std::filesystem::path& in, const std::filesystem::path& out,
                       std::string& error) {
  std::vector<unsigned char> bytes;
  // The input is read completely before the output is opened, so both paths may name the same
  // file.
  return addRestartMarkers(readAll(in), bytes, error) && writeAll(out, bytes, error);
}

// On success, what holds a short note on how the picture was treated, for the caller to show.
bool preparePanorama(const std::filesystem::path& in, const std::filesystem::path& out,
                     std::string& what, std::string& error) {
  const auto info = imageInfo(in);
  if (!info) {
    error = "the picture cannot be read";
    return false;
  }
  std::vector<unsigned char> bytes;
  // The width comes from the header alone, so a JPEG within the limit never needs its pixels
  // decoded.
  if (info->kind == MediaKind::Jpeg && info->width <= kPanoramaMaxWidth) {
    bytes = readAll(in);
    if (hasRestartMarkers(bytes)) {
      what = "kept as it is";
    } else {
      std::vector<unsigned char> marked;
      if (!addRestartMarkers(bytes, marked, error)) return false;
      bytes.swap(marked);
      what = "restart markers added";
    }
    return writeAll(out, bytes, error);
  }
  Rgb picture;
  // Reached by PNGs and by JPEGs over the limit. The decoder scales roughly, and the shrink below
  // brings the exact size.
  if (!readPhoto(in, picture, error, kPanoramaMaxWidth)) return false;
  const int w = std::min(picture.width, kPanoramaMaxWidth);
  // The result is always twice as wide as high: a 3000x1600 PNG within the limit becomes
  // 3000x1500.
  if (picture.width != w || picture.height != w / 2) picture = shrink(picture, w, w / 2);
  std::vector<unsigned char> encoded;
  // encodeJpeg sets no restart interval, so the markers need this second pass over its output.
  if (!encodeJpeg(picture, 92, encoded, error) || !addRestartMarkers(encoded, bytes, error))
    return false;
  what = info->width > kPanoramaMaxWidth
             ? "shrunk to " + std::to_string(w) + "x" + std::to_string(w / 2)
             : "made a JPEG";
  return writeAll(out, bytes, error);
}

}  // namespace tg::pack
