#pragma once
// Layout in dialog units: a unit is a quarter of the font's average character
// width across and an eighth of its line height down, so the window keeps its
// proportions under any font.

#include <QFont>
#include <QRect>

namespace kav {

struct BaseUnits {
  int x = 0;  // average width of the letters, pixels
  int y = 0;  // line height, pixels
};

BaseUnits base_units(const QFont& font);

// Dialog units to pixels, rounded to the nearest pixel (halves away from zero).
int units_to_x(const BaseUnits& units, int dx);
int units_to_y(const BaseUnits& units, int dy);
QRect units_to_rect(const BaseUnits& units, int x, int y, int width, int height);

}  // namespace kav
