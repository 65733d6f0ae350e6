/*
 * A flat three-column table over a vector of critique indices into a session. Each cell builds its
 * row on demand through validation::CritiqueRowOf, and nothing is copied out of the session. Load
 * swaps in a new session and new indices inside a model reset. The model has no columns and no
 * header captions until its first Load.
 */
#include "gui/mainwindow/critique_list_model.h"

#include <QApplication>
#include <QStyle>

#include "gui/services/qt_services.h"

namespace tessivar::gui {

CritiqueListModel::CritiqueListModel(QObject* parent) : QAbstractTableModel(parent) {}

const QIcon& CritiqueListModel::Icon(validation::CritiqueKind kind) const {
  // Looked up in the icon theme on first use, not while the window starts.
  if (warning_.isNull()) {
    // Both icons are fetched together, so a non-null warning_ means rejection_ is set as well.
    QStyle* style = QApplication::style();
    warning_ = style->standardIcon(QStyle::SP_MessageBoxWarning);
    rejection_ = style->standardIcon(QStyle::SP_MessageBoxCritical);
  }
  // Any kind other than Warning gets the rejection icon; data filters out None before it gets
  // here.
  return kind == validation::CritiqueKind::Warning ? warning_ : rejection_;
}

void CritiqueListModel::Load(const validation::ValidationSession& session, std::vector<int32_t> indices) {
  beginResetModel();
  // Only the pointer is kept, so the session must outlive the model's use.
  session_ = &session;
  indices_ = std::move(indices);
  columns_ = true;
  endResetModel();
}

validation::CritiqueRow CritiqueListModel::Row(int row) const {
  // The index is not checked: row must lie in [0, rowCount()).
  return validation::CritiqueRowOf(*session_, indices_[static_cast<size_t>(row)]);
}

int CritiqueListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: no item has children.
  return parent.isValid() ? 0 : static_cast<int>(indices_.size());
}

int CritiqueListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() || !columns_ ? 0 : 3; }

QVariant CritiqueListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(indices_.size())) return {};
  if (role == Qt::TextAlignmentRole)
    return index.column() == 2 ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  // Roles without a value return before the row is built, sparing a CritiqueRowOf call.
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != IconKindRole && role != TagRole) return {};
  // The icon goes in the first column only.
  if (role == Qt::DecorationRole && index.column() != 0) return {};
  const validation::CritiqueRow r = Row(index.row());
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case 0:
          return Q(r.line);
        case 1:
          return Q(r.message);
        case 2:
          return Q(r.recordType);
      }
      return {};
    case Qt::DecorationRole:
      if (r.kind == validation::CritiqueKind::None) return {};
      return Icon(r.kind);
    case IconKindRole:
      // The kind as its integer value, for code that reads the kind rather than the icon.
      return static_cast<int>(r.kind);
    case TagRole:
      return Q(r.tag);
  }
  return {};
}

QVariant CritiqueListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Captions exist only for sections 0 to 2, and only after a Load.
  if (orientation != Qt::Horizontal || !columns_ || section < 0 || section > 2) return {};
  static const char* const kHeads[3] = {validation::kLineHeader, validation::kMessageHeader, validation::kRecordHeader};
  if (role == Qt::DisplayRole) return QString::fromUtf8(kHeads[section]);
  if (role == Qt::TextAlignmentRole) return section == 2 ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft);
  return {};
}

}  // namespace tessivar::gui
