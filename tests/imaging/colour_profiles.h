#pragma once
// ICC profiles the colour tests embed, built in code with lcms2, and lcms2's
// own conversion of pixels to sRGB, which the program's must match.
#include <lcms2.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace crovanta::testing {

struct ProfileRecipe {
  cmsCIExyYTRIPLE primaries;
  double gamma;  // 0: the sRGB curve
};

// Display P3: P3 primaries, D65, the sRGB curve.
inline ProfileRecipe DisplayP3() { return {{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, 0}; }
// Adobe RGB (1998): its primaries, D65, gamma 563/256.
inline ProfileRecipe AdobeRgb() { return {{{0.640, 0.330, 1}, {0.210, 0.710, 1}, {0.150, 0.060, 1}}, 563.0 / 256}; }

inline cmsHPROFILE OpenRecipe(const ProfileRecipe& recipe) {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  cmsToneCurve* curve =
      recipe.gamma > 0 ? cmsBuildGamma(nullptr, recipe.gamma) : cmsBuildParametricToneCurve(nullptr, 4, srgb);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &recipe.primaries, curves);
  cmsFreeToneCurve(curve);
  if (!profile) throw std::runtime_error("cmsCreateRGBProfile");
  return profile;
}

inline std::vector<std::uint8_t> SavedProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

inline std::vector<std::uint8_t> ProfileBytes(const ProfileRecipe& recipe) {
  return SavedProfile(OpenRecipe(recipe));
}
inline std::vector<std::uint8_t> SrgbProfileBytes() { return SavedProfile(cmsCreate_sRGBProfile()); }

// lcms2's conversion of blue, green, red pixels (bytesPerPixel 3 or 4, the
// fourth byte left alone) from the profile to sRGB, relative colorimetric.
inline void LcmsToSrgb(const std::vector<std::uint8_t>& profile, std::uint8_t* pixels, int count,
                       int bytesPerPixel) {
  cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  const cmsUInt32Number format = bytesPerPixel == 4 ? TYPE_BGRA_8 : TYPE_BGR_8;
  cmsHTRANSFORM transform = cmsCreateTransform(source, format, srgb, format, INTENT_RELATIVE_COLORIMETRIC, 0);
  if (!transform) throw std::runtime_error("cmsCreateTransform");
  cmsDoTransform(transform, pixels, pixels, cmsUInt32Number(count));
  cmsDeleteTransform(transform);
  cmsCloseProfile(source);
  cmsCloseProfile(srgb);
}

}  // namespace crovanta::testing
