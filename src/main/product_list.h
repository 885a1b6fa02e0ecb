#pragma once
// The maker's other free products that the main window advertises: the name
// shown in the list, the web address opened by a double-click, and the colour
// and letter of the row's 16 x 16 image.
#include <QPixmap>
#include <array>

struct Product {
  const char* name;
  const char* address;
  unsigned colour;  // 0xRRGGBB
  char letter;
};

inline constexpr int kProductCount = 15;

const std::array<Product, kProductCount>& Products();

// The row image of a product, drawn by the program.
QPixmap ProductImage(const Product& product);
