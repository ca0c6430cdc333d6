#pragma once
// The shop's letter paper (a PDF) and logo (a picture): the stored files are fetched,
// a new pick or a removal waits in the state until the save applies both together.
// Picked files are checked before they are taken (size, readable PDF with a sane first
// page, readable picture), and the previews are rendered here, off the GUI thread.
#include <QImage>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "features/general_settings/blocs/settings_status.h"
#include "packages/store_repository/store_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

using LetterLogoStatus = SettingsStatus;

// The preview boxes, in points of the page.
inline constexpr int kLogoPreviewWidth = 210;
inline constexpr int kLogoPreviewHeight = 80;
inline constexpr int kLetterPreviewWidth = 210;
inline constexpr int kLetterPreviewHeight = 297;

struct LetterLogoState {
  LetterLogoStatus status = LetterLogoStatus::initial;
  Store store;
  std::optional<std::string> pdfFile;  // name of a picked letter paper, not yet stored
  std::optional<std::string> bytes;
  std::optional<std::string> logoFile;
  std::optional<std::string> logoBytes;
  std::optional<std::string> currentPdfBytes;  // the stored letter paper
  std::optional<std::string> currentLogoBytes;
  bool removeOldPdf = false;
  bool removeOldLogo = false;
  QImage letterPreview;  // first page of bytes, else of currentPdfBytes; null when none
  QImage logoPreview;    // logoBytes, else currentLogoBytes
  std::optional<std::string> message;
  bool messageOverride = false;

  bool operator==(const LetterLogoState&) const = default;
};

struct PickedDocument {
  std::string name;
  std::string bytes;
};

struct LoadLetterLogo {};
struct ChangedPdf {
  std::optional<PickedDocument> file;  // none: the picker was cancelled
};
struct DeletePdf {};
struct ChangedLogo {
  std::optional<PickedDocument> file;
};
struct DeleteLogo {};
struct SaveLetterLogo {};
using LetterLogoEvent = std::variant<LoadLetterLogo, ChangedPdf, DeletePdf, ChangedLogo,
                                     DeleteLogo, SaveLetterLogo>;

// Limits of a picked file.
inline constexpr std::size_t kLetterPaperMaxBytes = 10 * 1024 * 1024;
inline constexpr std::size_t kLogoMaxBytes = 5 * 1024 * 1024;
inline constexpr double kLetterPageMaxPoints = 1500;  // documents draw it at 5 px/pt
inline constexpr int kLogoMaxPixels = 6000;

class LetterLogoBloc : public Bloc<LetterLogoEvent, LetterLogoState> {
 public:
  // scale: device pixels per preview pixel.
  LetterLogoBloc(std::shared_ptr<StoreRepository> store, Store current, double scale = 2.0,
                 BlocOptions options = {});
  ~LetterLogoBloc() override;

  // The German refusal of a picked file, or none when it can be taken.
  static std::optional<std::string> refusePdf(const std::string& bytes);
  static std::optional<std::string> refuseLogo(const std::string& bytes);

 protected:
  void onEvent(const LetterLogoEvent& event) override;

 private:
  void load();
  void save();
  void refreshPreviews(LetterLogoState& s) const;
  void refuse(const std::string& message);

  std::shared_ptr<StoreRepository> store_;
  double scale_;
};

}  // namespace korvanto
