#include "imaging/colour/srgb_conversion.h"

#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstddef>

namespace crovanta {
namespace {

struct ProfileClose {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

struct CurveFree {
  void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveFree>;

// The sRGB curve: IEC 61966-2-1's two pieces, as lcms2's parametric type 4.
Curve SrgbCurve() {
  const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  return Curve(cmsBuildParametricToneCurve(nullptr, 4, parameters));
}

Curve GammaCurve(double gamma) { return Curve(cmsBuildGamma(nullptr, gamma)); }

// The H.273 primaries and white points (x, y): red, green, blue, white.
struct Primaries {
  int code;
  std::array<double, 8> xy;
};
constexpr Primaries kPrimaries[] = {
    {1, {0.640, 0.330, 0.300, 0.600, 0.150, 0.060, 0.3127, 0.3290}},   // BT.709, sRGB
    {4, {0.670, 0.330, 0.210, 0.710, 0.140, 0.080, 0.310, 0.316}},    // BT.470 M
    {5, {0.640, 0.330, 0.290, 0.600, 0.150, 0.060, 0.3127, 0.3290}},   // BT.470 B, G
    {6, {0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0.3127, 0.3290}},   // BT.601
    {7, {0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0.3127, 0.3290}},   // SMPTE 240M
    {8, {0.681, 0.319, 0.243, 0.692, 0.145, 0.049, 0.310, 0.316}},     // generic film
    {9, {0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290}},   // BT.2020
    {11, {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351}},   // DCI-P3
    {12, {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290}},  // Display P3
    {22, {0.630, 0.340, 0.295, 0.605, 0.155, 0.077, 0.3127, 0.3290}},  // EBU 3213
};

const Primaries* PrimariesOf(int code) {
  for (const Primaries& p : kPrimaries) {
    if (p.code == code) return &p;
  }
  return nullptr;
}

// The curve of a transfer code; nothing for one we do not convert (PQ and HLG
// need tone mapping, not a profile). Transfers of video meant for a display
// that shows them as sRGB (BT.709, BT.601, BT.2020, unspecified) take sRGB's.
std::optional<Curve> TransferCurve(int code) {
  switch (code) {
    case 4: return GammaCurve(2.2);
    case 5: return GammaCurve(2.8);
    case 8: return GammaCurve(1.0);
    case 16:
    case 18: return std::nullopt;
    default: return SrgbCurve();
  }
}

bool TakenAsSrgb(const NclxColour& nclx) {
  const bool srgbPrimaries = nclx.primaries == 1 || nclx.primaries == 2;
  const bool srgbTransfer = nclx.transfer != 4 && nclx.transfer != 5 && nclx.transfer != 8;
  return srgbPrimaries && srgbTransfer;
}

Profile ProfileOfNclx(const NclxColour& nclx) {
  if (TakenAsSrgb(nclx)) return nullptr;
  const Primaries* primaries = PrimariesOf(nclx.primaries == 2 ? 1 : nclx.primaries);
  std::optional<Curve> curve = TransferCurve(nclx.transfer);
  if (!primaries || !curve || !*curve) return nullptr;
  const auto& p = primaries->xy;
  const cmsCIExyY white{p[6], p[7], 1.0};
  const cmsCIExyYTRIPLE rgb{{p[0], p[1], 1.0}, {p[2], p[3], 1.0}, {p[4], p[5], 1.0}};
  cmsToneCurve* curves[3] = {curve->get(), curve->get(), curve->get()};
  return Profile(cmsCreateRGBProfile(&white, &rgb, curves));
}

// An RGB profile of pixels, readable, and not one that sRGB's own equals.
Profile UsableIccProfile(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  Profile profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
  if (!profile || cmsGetColorSpace(profile.get()) != cmsSigRgbData) return nullptr;
  const cmsProfileClassSignature kind = cmsGetDeviceClass(profile.get());
  if (kind != cmsSigDisplayClass && kind != cmsSigInputClass && kind != cmsSigColorSpaceClass) return nullptr;
  return profile;
}

// Whether a matrix-and-curves profile has sRGB's colorants and curves, so
// that converting would change nothing but rounding. Profiles built of
// tables are converted whatever they hold.
bool IsSrgbProfile(void* profile) {
  const Profile srgb(cmsCreate_sRGBProfile());
  constexpr cmsTagSignature kColorants[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                            cmsSigBlueColorantTag, cmsSigMediaWhitePointTag};
  for (const cmsTagSignature tag : kColorants) {
    const auto* ours = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tag));
    const auto* theirs = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), tag));
    if (!ours || !theirs) return false;
    if (std::abs(ours->X - theirs->X) > 0.002 || std::abs(ours->Y - theirs->Y) > 0.002 ||
        std::abs(ours->Z - theirs->Z) > 0.002) {
      return false;
    }
  }
  constexpr cmsTagSignature kCurves[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  const Curve reference = SrgbCurve();
  for (const cmsTagSignature tag : kCurves) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, tag));
    if (!curve) return false;
    for (int i = 0; i <= 32; ++i) {
      const float x = static_cast<float>(i) / 32.0f;
      if (std::abs(cmsEvalToneCurveFloat(curve, x) - cmsEvalToneCurveFloat(reference.get(), x)) > 0.002f) {
        return false;
      }
    }
  }
  return true;
}

Profile SourceProfile(const EmbeddedColour& colour) {
  if (!colour.iccProfile.empty()) {
    Profile profile = UsableIccProfile(colour.iccProfile);
    if (!profile || IsSrgbProfile(profile.get())) return nullptr;
    return profile;
  }
  if (colour.nclx) return ProfileOfNclx(*colour.nclx);
  return nullptr;
}

}  // namespace

cmsHTRANSFORM TransformToSrgb(void* source, cmsUInt32Number format) {
  const Profile srgb(cmsCreate_sRGBProfile());
  return cmsCreateTransform(source, format, srgb.get(), format, INTENT_RELATIVE_COLORIMETRIC, 0);
}

// Making a transform is most of a conversion's cost: the one for 24-bit
// pixels is made only for a picture that has them.
struct SrgbConversion::Transforms {
  Profile source;
  cmsHTRANSFORM device = nullptr;  // 4 bytes a pixel, the fourth left alone
  cmsHTRANSFORM bgr = nullptr;     // 3 bytes a pixel
  ~Transforms() {
    if (device) cmsDeleteTransform(device);
    if (bgr) cmsDeleteTransform(bgr);
  }
};

std::optional<SrgbConversion> SrgbConversion::For(const EmbeddedColour& colour) {
  auto transforms = std::make_unique<Transforms>();
  transforms->source = SourceProfile(colour);
  if (!transforms->source) return std::nullopt;
  transforms->device = TransformToSrgb(transforms->source.get(), TYPE_BGRA_8);
  if (!transforms->device) return std::nullopt;
  return SrgbConversion(std::move(transforms));
}

SrgbConversion::SrgbConversion(std::unique_ptr<Transforms> transforms) : transforms_(std::move(transforms)) {}
SrgbConversion::~SrgbConversion() = default;
SrgbConversion::SrgbConversion(SrgbConversion&&) noexcept = default;
SrgbConversion& SrgbConversion::operator=(SrgbConversion&&) noexcept = default;

void SrgbConversion::Apply(WorkBitmap& picture) const {
  if (picture.Format() == PixelFormat::Bgr24 && !transforms_->bgr) {
    transforms_->bgr = TransformToSrgb(transforms_->source.get(), TYPE_BGR_8);
    // A profile that makes the one transform makes the other; should it not,
    // the picture keeps its pixels, as for any unusable profile.
    if (!transforms_->bgr) return;
  }
  const cmsHTRANSFORM transform =
      picture.Format() == PixelFormat::Device32 ? transforms_->device : transforms_->bgr;
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.ScanLine(y);
    cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(picture.Width()));
  }
}

void ConvertToSrgb(WorkBitmap& picture, const EmbeddedColour& colour) {
  if (const std::optional<SrgbConversion> conversion = SrgbConversion::For(colour)) {
    conversion->Apply(picture);
  }
}

}  // namespace crovanta
