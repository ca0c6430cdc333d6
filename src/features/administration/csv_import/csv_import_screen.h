#pragma once
// The CSV import page: choose a file, assign its columns to the record's attributes,
// choose whether existing data is replaced, import.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/file_picker.h"
#include "features/administration/csv_import/csv_import_bloc.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QToolButton;

namespace korvanto {

class CustomAppBar;
class AdminProgress;
class LoadingOverlay;

struct CsvImportScreenOptions {
  std::function<void()> onBack;
  FilePicker pickFile;  // absent: the system dialog
};

class CsvImportScreen : public QWidget {
 public:
  // objectName csvImport; controls csvImport.<name>, the drop-down of attribute i
  // csvImport.column.<i>.
  CsvImportScreen(std::shared_ptr<CsvImportBloc> bloc, CsvImportScreenOptions options,
                  QWidget* parent = nullptr);
  ~CsvImportScreen() override;

  void render(const CsvImportState& state);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void askReplace(const CsvImportState& state);
  void react(const CsvImportState& previous, const CsvImportState& next);
  void rebuildColumns(const CsvImportState& state);
  void chooseFile();
  int blockColumns() const;
  void placeBlocks();

  std::shared_ptr<CsvImportBloc> bloc_;
  CsvImportScreenOptions options_;
  CustomAppBar* bar_;
  QToolButton* pick_;
  QLabel* path_;
  QWidget* mapping_;  // steps 2 and 3
  QGridLayout* attributesGrid_;
  std::vector<QComboBox*> combos_;
  std::vector<QWidget*> blocks_;
  int placedColumns_ = 0;
  QCheckBox* wipe_;
  LoadingOverlay* loading_;
  std::unique_ptr<AdminProgress> progress_;  // the overlay's bar and "Abbrechen"
  std::optional<CsvImportState> shown_;
  std::optional<std::vector<std::string>> builtFor_;  // the header the drop-downs list
};

}  // namespace korvanto
