/*
 * Builds the window's icon from the pixmap data compiled into the program.
 */
#include "app/app_icon.h"

#include <QPixmap>

#include "app/resources/kavelmund.xpm"

namespace kav {

QIcon app_icon() { return QIcon(QPixmap(kavelmund_xpm)); }

}  // namespace kav
