#pragma once
// Cut and fit: one source file becomes the finished picture under the settings
// of the moment. The batch run and the preview both call CutAndFit, so the
// preview shows exactly what "Execute" writes.
#include <cstdint>
#include <optional>
#include <string>

#include "imaging/cut_settings.h"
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

// The work after reading: cuts and sizes an already read picture into output.
// The picture may be consumed (taken over when nothing is cut). Same result
// and messages as CutAndFit from step "cut" on.
bool CutAndFitPicture(WorkBitmap&& picture, WorkBitmap& output, SettingsSource& settings,
                      Notifier& notifier);

// What cut and fit makes of a picture of the given size, worked out before
// its pixels are read: the cut rectangle and the target size, with the same
// settings reads and "New value" fill-in. Nothing when the edges are refused or
// reach beyond the picture (cut and fit then shows its message, or cuts with
// white margins). Raises the errors of the size computation.
struct FitPlan {
  int left = 0;
  int top = 0;
  int width = 0;  // of the cut picture
  int height = 0;
  int targetWidth = 0;
  int targetHeight = 0;

  bool Scales() const { return targetWidth != width || targetHeight != height; }
};
std::optional<FitPlan> PlanFit(int width, int height, SettingsSource& settings);

}  // namespace crovanta
