#pragma once
#include <QIcon>

namespace kav {

// The window's 32 x 32 icon: a disc with a note on it.
QIcon app_icon();

}  // namespace kav
