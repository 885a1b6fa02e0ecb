#include "imaging/fit/cut_and_fit.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "imaging/fit/extended_ratio.h"
#include "imaging/files/file_system.h"
#include "imaging/image_error.h"
#include "imaging/formats/image_files.h"
#include "imaging/scaling/resample_bilinear.h"

namespace crovanta {
namespace {

constexpr const char* kEdgesTooLarge =
    "The edge cutting values are greater than the size of the image. Cannot continue...";

struct TargetSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The rectangle left after the cut, in the read picture's coordinates. Formed
// in 64 bits: amounts near the 32-bit limits must not wrap round.
struct CutRectangle {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

CutRectangle InnerRectangle(int width, int height, const EdgeAmounts& edges) {
  return {edges.left, edges.top, std::int64_t{width} - edges.left - edges.right,
          std::int64_t{height} - edges.top - edges.bottom};
}

CutRectangle InnerRectangle(const WorkBitmap& picture, const EdgeAmounts& edges) {
  return InnerRectangle(picture.Width(), picture.Height(), edges);
}

bool ReachesOutside(const EdgeAmounts& edges) {
  return edges.top < 0 || edges.bottom < 0 || edges.left < 0 || edges.right < 0;
}

bool CutsNothing(const EdgeAmounts& edges) {
  return edges.top == 0 && edges.bottom == 0 && edges.left == 0 && edges.right == 0;
}

// The size tests, in their order; all amounts 0 needs none, even for an empty picture.
bool CutFits(int width, int height, const EdgeAmounts& edges) {
  if (CutsNothing(edges)) return true;
  if (std::int64_t{edges.top} + edges.bottom >= height) return false;
  return std::int64_t{edges.left} + edges.right < width;
}

std::int32_t ToSide(std::int64_t side, std::int64_t width, std::int64_t height) {
  if (side > std::numeric_limits<std::int32_t>::max() ||
      side < std::numeric_limits<std::int32_t>::min()) {
    throw PictureTooLargeError(width, height);
  }
  return std::int32_t(side);
}

// The new value of the chosen side; an empty field is first filled with the
// side's current length, and 0 or -1 mean "keep it".
std::int32_t ReadNewValue(SettingsSource& settings, std::int32_t currentSide) {
  if (settings.FieldText(SettingField::NewValue).empty()) {
    settings.SetNewValueText(std::to_string(currentSide));
  }
  const std::int32_t value = ParseWholeNumber(settings.FieldText(SettingField::NewValue));
  return value == 0 || value == -1 ? currentSide : value;
}

TargetSize ComputeTargetSize(std::int32_t width, std::int32_t height, SettingsSource& settings) {
  switch (settings.Choice()) {
    case ResizeChoice::Width: {
      const std::int32_t newWidth = ReadNewValue(settings, width);
      if (newWidth == width) break;
      const std::int64_t newHeight = ExtendedScaledSide(newWidth, width, height);
      return {newWidth, ToSide(newHeight, newWidth, newHeight)};
    }
    case ResizeChoice::Height: {
      const std::int32_t newHeight = ReadNewValue(settings, height);
      if (newHeight == height) break;
      const std::int64_t newWidth = ExtendedScaledSide(newHeight, height, width);
      return {ToSide(newWidth, newWidth, newHeight), newHeight};
    }
    case ResizeChoice::None:
      break;
  }
  return {width, height};
}

// The cut rectangle in the device format, as a white raster drawn over would
// hold it. The read picture becomes it within its own storage when that can
// hold the device format, so a camera-sized picture is never held twice.
void CopyKeptSize(WorkBitmap&& picture, const CutRectangle& cut, WorkBitmap& output) {
  const bool cutsSomething = cut.width != picture.Width() || cut.height != picture.Height();
  if (cutsSomething && !picture.HasRoomFor(PixelFormat::Device32)) {
    output.Reset(int(cut.width), int(cut.height), PixelFormat::Device32, InitialPixels::Undefined);
    output.Draw(0, 0, picture.View().Sub(int(cut.left), int(cut.top), output.Width(),
                                         output.Height()));
    return;
  }
  if (cutsSomething) {
    picture.CutInPlace(int(cut.left), int(cut.top), int(cut.width), int(cut.height));
  }
  output = std::move(picture);
  output.SetFormat(PixelFormat::Device32);
}

}  // namespace

WorkBitmap CutEdges(const WorkBitmap& picture, const EdgeAmounts& edges) {
  const CutRectangle cut = InnerRectangle(picture, edges);
  WorkBitmap inner;
  inner.SetWidth(ToSide(cut.width, cut.width, cut.height));
  inner.SetHeight(ToSide(cut.height, cut.width, cut.height));
  // One block copy; it clips to the picture, so amounts below 0 leave white margins.
  BitBlt(inner, 0, 0, inner.Width(), inner.Height(), picture.View(), int(cut.left),
         int(cut.top));
  return inner;
}

std::optional<FitPlan> DecideCut(int width, int height, const EdgeAmounts& edges) {
  if (!CutFits(width, height, edges)) return std::nullopt;
  const CutRectangle cut = InnerRectangle(width, height, edges);
  const std::int32_t cutWidth = ToSide(cut.width, cut.width, cut.height);
  const std::int32_t cutHeight = ToSide(cut.height, cut.width, cut.height);
  FitPlan plan{int(cut.left), int(cut.top), cutWidth, cutHeight, cutWidth, cutHeight};
  plan.whiteMargins = ReachesOutside(edges);
  return plan;
}

void DecideTarget(FitPlan& plan, SettingsSource& settings) {
  const TargetSize target = ComputeTargetSize(plan.width, plan.height, settings);
  plan.targetWidth = target.width;
  plan.targetHeight = target.height;
}

std::optional<FitPlan> DecideFit(int width, int height, SettingsSource& settings) {
  std::optional<FitPlan> plan = DecideCut(width, height, ReadEdgeAmounts(settings));
  if (plan) DecideTarget(*plan, settings);
  return plan;
}

void CheckFitLimits(int width, int height, const FitPlan& plan) {
  CheckRasterSize(width, height);
  if (plan.whiteMargins) CheckRasterSize(plan.width, plan.height);
  CheckRasterSize(plan.targetWidth, plan.targetHeight);
  if (plan.Scales()) CheckScalable(plan.width, plan.height, plan.targetWidth, plan.targetHeight);
}

bool CutAndFitPicture(WorkBitmap&& picture, WorkBitmap& output, SettingsSource& settings,
                      Notifier& notifier) {
  const EdgeAmounts edges = ReadEdgeAmounts(settings);
  std::optional<FitPlan> plan = DecideCut(picture.Width(), picture.Height(), edges);
  if (!plan) {
    notifier.ShowMessage(kEdgesTooLarge);
    return false;
  }
  // The cut picture is a view of the read one, so the result is the only copy
  // made; a cut beyond the picture's edges needs the clipping block copy,
  // made before the target size is decided, as the steps go.
  CutRectangle cut{plan->left, plan->top, plan->width, plan->height};
  if (plan->whiteMargins) {
    picture = CutEdges(picture, edges);
    cut = InnerRectangle(picture, EdgeAmounts{});
  }
  DecideTarget(*plan, settings);
  CheckFitLimits(picture.Width(), picture.Height(), *plan);
  if (!plan->Scales()) {
    CopyKeptSize(std::move(picture), cut, output);
    return true;
  }
  output.Reset(plan->targetWidth, plan->targetHeight, PixelFormat::Bgr24, InitialPixels::Undefined);
  ResampleBilinear(picture.View().Sub(int(cut.left), int(cut.top), plan->width, plan->height),
                   output);
  return true;
}

bool CutAndFit(const std::string& path, WorkBitmap* output, SourceSize& source,
               SettingsSource& settings, Notifier& notifier) {
  source = SourceSize{};
  if (output == nullptr || !IsExistingFile(path)) return false;
  WorkBitmap picture;
  if (!LoadImageFile(path, picture, notifier)) return false;
  source = SourceSize{picture.Width(), picture.Height()};
  return CutAndFitPicture(std::move(picture), *output, settings, notifier);
}

}  // namespace crovanta
