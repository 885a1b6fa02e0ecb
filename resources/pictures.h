#pragma once
// Where the program's own pictures lie among its Qt resources (see draw_pictures.cpp).

namespace crovanta::pictures {

// 128 x 128 with alpha; also the window icon of every window.
inline constexpr char kProductIcon[] = ":/pictures/product-icon.png";
// 48 x 30 with alpha.
inline constexpr char kMakerLogo[] = ":/pictures/maker-logo.png";
// 24-bit glyphs whose bottom-left pixel's colour is transparent: 16 x 16 each,
// and a strip of two 37 x 16 glyphs (normal, disabled).
inline constexpr char kHomeGlyph[] = ":/pictures/home-glyph.bmp";
inline constexpr char kContactGlyph[] = ":/pictures/contact-glyph.bmp";
inline constexpr char kDonateGlyphs[] = ":/pictures/donate-glyphs.bmp";

}  // namespace crovanta::pictures
