/*
 * Holds the table of picture kinds and the lookups over it, by extension, by result format and by
 * format name. An entry ties a kind's extensions to the functions that read it, those that write
 * it and the format its results take. Functions left null mark what a kind does not offer, and
 * kinds that are only read have no format of their own. The order of values in an entry must
 * follow the fields of FileKindEntry.
 */
#include "imaging/formats/file_kinds.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "imaging/formats/bmp_file.h"
#include "imaging/formats/embedded_profiles.h"
#include "imaging/formats/gif_file.h"
#ifdef CROVANTA_HEIC
#include "imaging/formats/heif_file.h"
#endif
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"
#include "imaging/formats/webp_file.h"

namespace crovanta {
namespace {

constexpr std::array<std::string_view, 2> kJpegExtensions{".jpg", ".jpeg"};
constexpr std::array<std::string_view, 1> kPngExtensions{".png"};
constexpr std::array<std::string_view, 1> kBmpExtensions{".bmp"};
constexpr std::array<std::string_view, 1> kGifExtensions{".gif"};
constexpr std::array<std::string_view, 1> kWebpExtensions{".webp"};
#ifdef CROVANTA_HEIC
// Without CROVANTA_HEIC these extensions have no entry, so FileKindFor gives null for them as for
// an unknown kind.
constexpr std::array<std::string_view, 3> kHeicExtensions{".heic", ".heif", ".hif"};
constexpr std::array<std::string_view, 1> kAvifExtensions{".avif"};
#endif

// BMP and PNG results keep their source's format; JPEG and GIF sources become
// JPEG; a WebP becomes PNG when stored lossless, JPEG otherwise; HEIC, HEIF
// and AVIF, photos all, become JPEG.
const FileKindEntry kFileKinds[]{
    {kJpegExtensions, "JPEG (*.jpg)", ReadJpegFile, ResultFormat::Jpeg, ResultFormat::Jpeg, "jpg",
     OpenJpegRowSource, MakeJpegRowWriter, nullptr, JpegEmbeddedColour, ReadJpegFile,
     OpenJpegRowSource},
    {kPngExtensions, "Portable Network Graphics (*.png)", ReadPngFile, ResultFormat::Png,
     ResultFormat::Png, "png", OpenPngRowSource, MakePngRowWriter, nullptr, PngEmbeddedColour},
    {kBmpExtensions, "Bitmap (*.bmp)", ReadBmpFile, ResultFormat::Bmp, ResultFormat::Bmp, "bmp",
     OpenBmpRowSource, MakeBmpRowWriter},
    {kGifExtensions, "Graphics Interchange Format (*.gif)", ReadGifFile, ResultFormat::Jpeg,
     std::nullopt, "", OpenGifRowSource, nullptr},
    {kWebpExtensions, "WebP (*.webp)", ReadWebpFile, ResultFormat::Jpeg, std::nullopt, "", nullptr,
     nullptr, WebpResultFormat},
#ifdef CROVANTA_HEIC
    {kHeicExtensions, "HEIF image (*.heic)", ReadHeifFile, ResultFormat::Jpeg, std::nullopt, "",
     nullptr, nullptr},
    {kAvifExtensions, "AVIF image (*.avif)", ReadHeifFile, ResultFormat::Jpeg, std::nullopt, "",
     nullptr, nullptr},
#endif
};

}  // namespace

std::span<const FileKindEntry> FileKinds() { return kFileKinds; }

// Compares exactly, so the caller passes the extension in lower case with its dot: ".jpg" finds
// the JPEG entry, while "jpg" and ".JPG" give null. The entry is static and the pointer stays
// valid.
const FileKindEntry* FileKindFor(std::string_view kind) {
  for (const FileKindEntry& entry : kFileKinds) {
    if (std::ranges::find(entry.extensions, kind) != entry.extensions.end()) return &entry;
  }
  return nullptr;
}

// WebP alone sets resultFormatOf, as its result depends on the file itself; for the other kinds
// path goes unused.
ResultFormat DefaultResultFormat(const FileKindEntry& kind, const std::string& path) {
  return kind.resultFormatOf ? kind.resultFormatOf(path) : kind.resultFormat;
}

// Goes by ownFormat, not resultFormat: GIF and WebP also lead to JPEG results, but the entry
// wanted here is the one with the JPEG writer.
const FileKindEntry& EntryOfFormat(ResultFormat format) {
  for (const FileKindEntry& entry : kFileKinds) {
    if (entry.ownFormat == format) return entry;
  }
  // Every result format has its entry; the table above is the only place to break that.
  std::abort();
}

// Takes the table's names, without a dot: "jpg" gives Jpeg, while "jpeg" and "webp" give nothing.
std::optional<ResultFormat> ResultFormatNamed(std::string_view name) {
  for (const FileKindEntry& entry : kFileKinds) {
    if (entry.ownFormat && entry.formatName == name) return entry.ownFormat;
  }
  return std::nullopt;
}

}  // namespace crovanta
