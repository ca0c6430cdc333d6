#include "features/resources/branches/blocs/add_branch_bloc.h"

#include <QFile>
#include <QFileInfo>

#include "core/logger.h"
#include "platform/pdf/rasterizer.h"

namespace korvanto {

using namespace branch_editor;

void checkLetterPaper(const std::string& bytes) {
  checkLetterPaperBytes(bytes);
  QSizeF size;
  try {
    pdf::PdfReader reader(bytes);
    if (reader.pageCount() < 1) throw std::runtime_error("keine Seite");
    size = reader.pageSize(0);
  } catch (const std::exception&) {
    throw std::runtime_error("Das Briefpapier ist keine lesbare PDF-Datei");
  }
  if (size.width() > kMaxLetterPaperSide || size.height() > kMaxLetterPaperSide ||
      size.width() <= 0 || size.height() <= 0)
    throw std::runtime_error("Die Seite des Briefpapiers ist zu groß (höchstens A3)");
}

AddBranchBloc::AddBranchBloc(std::optional<Branch> branch,
                             std::shared_ptr<BranchRepository> repository, BlocOptions options)
    : Bloc(AddBranchState{.branch = std::move(branch)}, options),
      repository_(std::move(repository)) {}

AddBranchBloc::~AddBranchBloc() {
  close();
}

void AddBranchBloc::onEvent(const AddBranchEvent& event) {
  std::visit(overloaded{[this](const LoadPdf&) { loadPdf(); },
                        [this](const ChangedPdf& e) { changedPdf(e); },
                        [this](const DeletePdf&) { deletePdf(); },
                        [this](const AddBranch& e) { save(e.branch, true); },
                        [this](const EditBranch& e) { save(e.branch, false); },
                        [this](const DeleteBranch& e) { remove(e.branch); },
                        [this](const CountBranchUse& e) { countUse(e.branch); }},
             event);
}

void AddBranchBloc::fail(const std::string& message, bool override, bool answer) {
  AddBranchState next = state();
  if (answer) ++next.saves;
  next.status = AddBranchStatus::error;
  next.message = message;
  next.messageOverride = override;
  emit(std::move(next));
}

void AddBranchBloc::loadPdf() {
  const AddBranchState current = state();
  if (!current.branch || !current.branch->branchLetter || current.branch->branchLetter->empty())
    return;
  AddBranchState loading = current;
  loading.status = AddBranchStatus::loading;
  emit(loading);
  try {
    auto bytes = repository_->getLetterPaper(*current.branch->branchLetter);
    AddBranchState next = state();
    next.status = AddBranchStatus::loaded;
    next.currentPdfBytes = std::move(bytes);
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden des Briefpapiers ", e);
    fail(std::string("Das Briefpapier konnte nicht geladen werden (") + e.what() + ")", true);
  }
}

void AddBranchBloc::changedPdf(const ChangedPdf& event) {
  if (!event.path) return;
  try {
    QFile file(QString::fromStdString(*event.path));
    if (file.size() > static_cast<qint64>(kMaxLetterPaperBytes))
      checkLetterPaperBytes(std::string(kMaxLetterPaperBytes + 1, ' '));  // the size message
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error("Die Datei kann nicht gelesen werden");
    const QByteArray content = file.readAll();
    std::string bytes(content.constData(), static_cast<std::size_t>(content.size()));
    checkLetterPaper(bytes);
    AddBranchState next = state();
    next.status = AddBranchStatus::loaded;
    next.pdfFile = QFileInfo(file).fileName().toStdString();
    next.bytes = std::move(bytes);
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Briefpapier abgelehnt ", e);
    fail(std::string("Das Briefpapier kann nicht verwendet werden (") + e.what() + ")", true);
  }
}

void AddBranchBloc::deletePdf() {
  AddBranchState next = state();
  next.status = AddBranchStatus::loaded;
  if (next.pdfFile || next.bytes) {
    // A pick not yet saved goes first; the stored letter paper stays.
    next.pdfFile.reset();
    next.bytes.reset();
  } else {
    next.currentPdfBytes.reset();
    next.removeOldPdf = true;
  }
  emit(std::move(next));
}

void AddBranchBloc::save(const Branch& branch, bool create) {
  AddBranchState loading = state();
  loading.status = AddBranchStatus::loading;
  emit(loading);
  try {
    const AddBranchState current = state();
    Branch stored = create ? repository_->createBranch(branch, current.bytes)
                           : repository_->updateBranch(branch, current.bytes, current.removeOldPdf,
                                                       current.branch);
    AddBranchState next = state();
    next.status = AddBranchStatus::saved;
    next.branch = std::move(stored);
    next.pdfFile.reset();
    next.bytes.reset();
    next.removeOldPdf = false;
    next.message.reset();
    ++next.saves;
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e(
        create ? "Fehler beim Erstellen einer Filiale " : "Fehler beim Bearbeiten einer Filiale ",
        e);
    fail(e.what(), false, true);
    return;
  }
  loadPdf();
}

void AddBranchBloc::countUse(const Branch& branch) {
  AddBranchState loading = state();
  loading.status = AddBranchStatus::loading;
  emit(loading);
  try {
    AddBranchState next = state();
    next.deleteUse = repository_->branchUse(branch);
    ++next.deleteAsked;
    next.status = AddBranchStatus::loaded;
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Zählen der Nutzung einer Filiale ", e);
    fail("Es konnte nicht geprüft werden, was die Filiale noch nutzt (" + std::string(e.what()) +
             ")",
         true);
  }
}

void AddBranchBloc::remove(const Branch& branch) {
  AddBranchState loading = state();
  loading.status = AddBranchStatus::loading;
  emit(loading);
  try {
    repository_->deleteBranch(branch);
    AddBranchState next = state();
    next.status = AddBranchStatus::deleted;
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Löschen einer Filiale ", e);
    fail(std::string("Beim Löschen der Filiale ist ein Fehler aufgetreten (") + e.what() + ")",
         true);
  }
}

}  // namespace korvanto
