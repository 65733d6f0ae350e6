#pragma once
// The rows of the critique list as a table model: it keeps which critiques
// are listed and writes a row's texts only when the view (or the report)
// asks for that row, so tens of thousands of critiques list quickly.
#include <QAbstractTableModel>
#include <QIcon>
#include <vector>

#include "mainwindow/result_panes.h"

namespace tessivar::gui {

class CritiqueListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The row's icon kind (a validation::CritiqueKind as int) and its tag.
  enum Role { IconKindRole = Qt::UserRole + 1, TagRole };

  explicit CritiqueListModel(QObject* parent = nullptr);

  // Lists the critiques of `session` at `indices`; the three columns exist
  // from the first load on. The session must outlive the listing.
  void Load(const validation::ValidationSession& session, std::vector<int32_t> indices);
  validation::CritiqueRow Row(int row) const;
  // The listed critiques' indices into the session's list, in list order.
  const std::vector<int32_t>& Indices() const { return indices_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  const QIcon& Icon(validation::CritiqueKind kind) const;
  const validation::ValidationSession* session_ = nullptr;
  std::vector<int32_t> indices_;
  bool columns_ = false;
  mutable QIcon warning_, rejection_;
};

}  // namespace tessivar::gui
