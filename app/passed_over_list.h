#pragma once
// The entries the last search passed over, each with its reason, in a
// window of its own beside the main one, so that the table can be read
// while the list is open.

#include <vector>

#include "catalogue/catalogue.h"

class QDialog;
class QWidget;

namespace kav {

// Opens the list over parent, in place of one already open; it goes away
// by itself once closed.
QDialog* show_passed_over(QWidget& parent, const std::vector<PassedOver>& passed);

}  // namespace kav
