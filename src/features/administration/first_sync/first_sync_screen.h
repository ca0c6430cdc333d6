#pragma once
// The page of the first synchronisation: the service's customers and invoices beside
// the shop's records of the same number, ticks for what is imported, load and import
// per section. Rows are painted by one delegate, so tens of thousands stay quick.
#include <QWidget>
#include <functional>
#include <memory>

#include "features/administration/first_sync/first_sync_bloc.h"

class QLabel;
class QListView;
class QPushButton;

namespace korvanto {

class LoadingOverlay;
class FirstSyncRowModel;

class LexofficeInitialSyncScreen : public QWidget {
 public:
  // objectName firstSync; per section (firstSync.customers, firstSync.invoices):
  // .heading, .toggle, .load, .list (rows: DisplayRole the service's lines, UserRole
  // the shop's, UserRole + 1 one "g"/"r" per line, ToolTipRole the warning,
  // CheckStateRole the tick), .sync.
  LexofficeInitialSyncScreen(std::shared_ptr<LexofficeInitialSyncBloc> bloc,
                             std::function<void()> onBack, QWidget* parent = nullptr);
  ~LexofficeInitialSyncScreen() override;

 private:
  struct Section {
    QLabel* heading = nullptr;
    QPushButton* toggle = nullptr;
    QPushButton* load = nullptr;
    QListView* list = nullptr;
    FirstSyncRowModel* model = nullptr;
    QPushButton* sync = nullptr;
  };
  Section section(const QString& name, bool customers, QWidget* parent);
  void render(const LexofficeInitialSyncState& state);

  std::shared_ptr<LexofficeInitialSyncBloc> bloc_;
  LoadingOverlay* loading_ = nullptr;
  Section customers_;
  Section invoices_;
  std::optional<LexofficeInitialSyncState> shown_;
};

}  // namespace korvanto
