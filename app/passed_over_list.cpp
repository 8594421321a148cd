/*
 * Builds a window listing each entry the last search passed over, with its path and reason under a
 * one-line summary of counts. A list already open over the same parent is closed first, so only
 * one is ever found by its object name.
 */
#include "app/passed_over_list.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/status_texts.h"
#include "platform/qt_paths.h"

namespace kav {

QDialog* show_passed_over(QWidget& parent, const std::vector<PassedOver>& passed) {
  const QString name = QStringLiteral("passed over");
  // The old list is renamed before it closes, because with WA_DeleteOnClose its deletion is
  // deferred, and until then a later lookup by name could find it again.
  if (auto* open = parent.findChild<QDialog*>(name, Qt::FindDirectChildrenOnly)) {
    open->setObjectName(QString());
    open->close();
  }
  auto* dialog = new QDialog(&parent);
  dialog->setObjectName(name);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Passed Over"));
  auto* layout = new QVBoxLayout(dialog);
  // An empty counts text means nothing was passed over.
  const std::string counts = passed_over_counts(passed_counts(passed));
  const std::string summary = counts.empty() ? "The last search passed over nothing." : "Passed over: " + counts;
  layout->addWidget(new QLabel(QString::fromUtf8(summary), dialog));

  auto* list = new QTreeWidget(dialog);
  list->setObjectName(QStringLiteral("passed over list"));
  list->setColumnCount(2);
  list->setHeaderLabels({QStringLiteral("Path"), QStringLiteral("Reason")});
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(passed.size()));
  for (const PassedOver& entry : passed) {
    items.append(new QTreeWidgetItem(
        QStringList{shown_path(entry.path), QString::fromUtf8(passed_over_reason(entry))}));
  }
  // Items are added in one call rather than one at a time.
  list->addTopLevelItems(items);
  list->header()->setStretchLastSection(false);
  list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  layout->addWidget(list);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  layout->addWidget(buttons);
  // The size follows the parent: a 1200 by 800 window gives a 900 by 400 list.
  dialog->resize(parent.width() * 3 / 4, parent.height() / 2);
  dialog->show();
  // The returned pointer stays valid only until the dialog is closed.
  return dialog;
}

}  // namespace kav
