#pragma once
// The lists between an editor action and the page that does the work: the job's cost
// estimates (open one, start a new one, make an invoice of one) and the job's invoices
// (open one, start a new one). Both show the editor's state and load nothing.
#include <QColor>
#include <optional>
#include <vector>

#include "components/custom_dialog.h"
#include "features/jobs/dialogs/job_dialogs.h"

class QToolButton;
class QVBoxLayout;

namespace korvanto {

// The colour of an estimate's status box: the theme's primary colour while it awaits
// the answer, green accepted, amber declined with return, red otherwise.
QColor kvaStatusColor(StatusType type);

class KVASelectionDialog : public CustomDialog {
 public:
  // objectNames "kvaSelection", "kvaSelection.new", "kvaSelection.row<i>" with
  // ".version", ".description", ".price", ".topSum", ".status", ".invoice".
  KVASelectionDialog(QWidget* parent, JobEditorContext context);

  // The estimates listed: the unsaved one first, then the stored ones.
  const std::vector<Kva>& rows() const { return rows_; }

 private:
  void render(const AddJobState& state);
  void openEstimate(std::optional<Kva> kva);
  void invoiceFrom(const Kva& kva);

  JobEditorContext context_;
  QToolButton* new_;
  QVBoxLayout* list_;
  std::vector<Kva> rows_;
  std::vector<QWidget*> rowWidgets_;
  bool rendered_ = false;
};

class InvoiceSelectionDialog : public CustomDialog {
 public:
  // objectNames "invoiceSelection", "invoiceSelection.new", "invoiceSelection.row<i>"
  // with ".state", ".number", ".positions", ".brutto", ".open".
  InvoiceSelectionDialog(QWidget* parent, JobEditorContext context);

 private:
  void render(const AddJobState& state);
  void newInvoice();

  JobEditorContext context_;
  QVBoxLayout* list_;
  std::optional<std::vector<Invoice>> shown_;
  std::vector<QWidget*> rowWidgets_;
};

}  // namespace korvanto
