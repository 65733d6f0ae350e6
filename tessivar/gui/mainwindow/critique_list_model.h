#pragma once
// The rows of the critique list as a table model: the view asks only for
// the rows it draws, so tens of thousands of critiques list quickly. The
// report reads the same model (headers, texts, icon kind).
#include <QAbstractTableModel>
#include <QIcon>
#include <vector>

#include "mainwindow/result_panes.h"

namespace tessivar::gui {

class CritiqueListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The row's icon kind (a mainwindow::CritiqueIcon as int) and its tag.
  enum Role { IconKindRole = Qt::UserRole + 1, TagRole };

  explicit CritiqueListModel(QObject* parent = nullptr);

  // Replaces the rows; the three columns exist from the first load on.
  void Load(std::vector<mainwindow::CritiqueRow> rows);
  const mainwindow::CritiqueRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  const QIcon& Icon(mainwindow::CritiqueIcon kind) const;
  std::vector<mainwindow::CritiqueRow> rows_;
  bool columns_ = false;
  mutable QIcon warning_, rejection_;
};

}  // namespace tessivar::gui
