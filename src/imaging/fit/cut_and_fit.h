#pragma once
// Cut and fit: one source file becomes the finished picture under the settings
// of the moment. The batch run and the preview both call CutAndFit, so the
// preview shows exactly what "Execute" writes.
#include <cstdint>
#include <optional>
#include <string>

#include "imaging/fit/cut_settings.h"
#include "imaging/notifier.h"
#include "imaging/settings_source.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

// The size of the read picture before any cut; 0 x 0 until a picture was read.
struct SourceSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// A new bitmap holding the inner rectangle; the caller guarantees both sides >= 1.
WorkBitmap CutEdges(const WorkBitmap& picture, const EdgeAmounts& edges);

// Reads, cuts and sizes one source file under the settings of the moment.
// True when output holds the finished picture; false when nothing was produced
// (no output, no such file, a kind the reader does not take, edges too large).
// Damaged files, sizes beyond memory and scaling failures raise ImageError.
bool CutAndFit(const std::string& path, WorkBitmap* output, SourceSize& source,
               SettingsSource& settings, Notifier& notifier);

// What cut and fit makes of a picture of a given size, decided before its
// pixels are needed: the cut rectangle in the picture's coordinates (beyond
// its edges where an amount is below 0: white margins) and the target size.
struct FitPlan {
  int left = 0;
  int top = 0;
  int width = 0;  // of the cut picture
  int height = 0;
  int targetWidth = 0;
  int targetHeight = 0;
  bool whiteMargins = false;

  bool Scales() const { return targetWidth != width || targetHeight != height; }
};

// The first half of the decision, from the edge amounts alone: the cut
// rectangle, or nothing when the edges are greater than the picture (cut and
// fit then shows its message). Raises the error of a cut size no picture can have.
std::optional<FitPlan> DecideCut(int width, int height, const EdgeAmounts& edges);
// The second half: the target size of the cut picture under the settings,
// with the "New value" fill-in. Raises the errors of the size computation.
void DecideTarget(FitPlan& plan, SettingsSource& settings);
// Both halves, for a picture whose pixels are not read yet.
std::optional<FitPlan> DecideFit(int width, int height, SettingsSource& settings);

// The limits the picture, its cut and its result must meet for plan to be
// carried out, in the order making them meets them; raises their ImageError.
// Every way of making a result checks them here first.
void CheckFitLimits(int width, int height, const FitPlan& plan);

// The work after reading: cuts and sizes an already read picture into output.
// The picture may be consumed (taken over when nothing is cut). Same result
// and messages as CutAndFit from step "cut" on.
bool CutAndFitPicture(WorkBitmap&& picture, WorkBitmap& output, SettingsSource& settings,
                      Notifier& notifier);

}  // namespace crovanta
