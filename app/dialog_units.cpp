#include "app/dialog_units.h"

#include <QFontMetrics>

namespace kav {
namespace {

// value * numerator / denominator, rounded to nearest, halves away from zero.
int scale(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : -((-product + half) / denominator));
}

}  // namespace

BaseUnits base_units(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average width is taken over the 52 letters, rounded, as dialog
  // layouts have always measured it; a font's own figure for it is often
  // narrower than its text, and captions would be cut.
  static const QString kLetters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  BaseUnits units;
  units.x = (metrics.horizontalAdvance(kLetters) + 26) / 52;
  units.y = metrics.height();
  // A font that reports nothing still gives a usable window.
  if (units.x <= 0) units.x = 6;
  if (units.y <= 0) units.y = 13;
  return units;
}

int units_to_x(const BaseUnits& units, int dx) { return scale(dx, units.x, 4); }
int units_to_y(const BaseUnits& units, int dy) { return scale(dy, units.y, 8); }

QRect units_to_rect(const BaseUnits& units, int x, int y, int width, int height) {
  return QRect(units_to_x(units, x), units_to_y(units, y), units_to_x(units, width),
               units_to_y(units, height));
}

}  // namespace kav
