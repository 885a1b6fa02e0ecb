#pragma once
// The application title: the caption of the main window and of every message box.

namespace crovanta {

inline constexpr char kApplicationTitle[] = "Crovanta";

}  // namespace crovanta
