#include "features/general_settings/blocs/letter_logo_bloc.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "core/logger.h"
#include "platform/pdf/rasterizer.h"

namespace korvanto {
namespace {

QByteArray letterLogoBytes(const std::string& bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QImage renderLetterPreview(const std::optional<std::string>& pdf, double scale) {
  if (!pdf) return {};
  try {
    return pdf::renderPdfPage(*pdf, 0, static_cast<int>(kLetterPreviewWidth * scale),
                              static_cast<int>(kLetterPreviewHeight * scale));
  } catch (const std::exception& e) {
    logger().e("Briefpapier-Vorschau: ", e);
    return {};
  }
}

QImage readLogoPreview(const std::optional<std::string>& bytes, double scale) {
  if (!bytes) return {};
  QByteArray data = letterLogoBytes(*bytes);
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kLogoMaxPixels || size.height() > kLogoMaxPixels))
    return {};
  QImage image = reader.read();
  if (image.isNull()) return {};
  return image.scaled(static_cast<int>(kLogoPreviewWidth * scale),
                      static_cast<int>(kLogoPreviewHeight * scale),
                      Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

}  // namespace

LetterLogoBloc::LetterLogoBloc(std::shared_ptr<StoreRepository> store, Store current,
                               double scale, BlocOptions options)
    : Bloc(LetterLogoState{.store = std::move(current)}, options),
      store_(std::move(store)),
      scale_(scale) {}

LetterLogoBloc::~LetterLogoBloc() {
  close();
}

std::optional<std::string> LetterLogoBloc::refusePdf(const std::string& bytes) {
  if (bytes.size() > kLetterPaperMaxBytes)
    return "Das Briefpapier ist zu groß (höchstens 10 MB).";
  try {
    pdf::PdfReader reader(bytes);
    if (reader.pageCount() < 1) return "Das Briefpapier hat keine Seite.";
    const QSizeF page = reader.pageSize(0);
    if (page.width() < 1 || page.height() < 1 || page.width() > kLetterPageMaxPoints ||
        page.height() > kLetterPageMaxPoints)
      return "Die erste Seite des Briefpapiers hat kein gültiges Seitenformat (höchstens A3).";
  } catch (const std::exception&) {
    return "Die Datei ist kein lesbares PDF-Dokument.";
  }
  return std::nullopt;
}

std::optional<std::string> LetterLogoBloc::refuseLogo(const std::string& bytes) {
  if (bytes.size() > kLogoMaxBytes) return "Das Logo ist zu groß (höchstens 5 MB).";
  QByteArray data = letterLogoBytes(bytes);
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format().toLower();
  if (format != "png" && format != "jpeg" && format != "jpg")
    return "Die Datei ist kein lesbares Bild im JPG- oder PNG-Format.";
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kLogoMaxPixels || size.height() > kLogoMaxPixels)
    return "Das Logo ist zu groß (höchstens 6000 × 6000 Pixel).";
  if (reader.read().isNull()) return "Die Datei ist kein lesbares Bild im JPG- oder PNG-Format.";
  return std::nullopt;
}

void LetterLogoBloc::refreshPreviews(LetterLogoState& s) const {
  s.letterPreview = renderLetterPreview(s.bytes ? s.bytes : s.currentPdfBytes, scale_);
  s.logoPreview = readLogoPreview(s.logoBytes ? s.logoBytes : s.currentLogoBytes, scale_);
}

void LetterLogoBloc::refuse(const std::string& message) {
  auto next = state();
  next.status = LetterLogoStatus::error;
  next.message = message;
  next.messageOverride = true;
  emit(next);
  next.status = LetterLogoStatus::loaded;
  emit(next);
}

void LetterLogoBloc::onEvent(const LetterLogoEvent& event) {
  std::visit(
      overloaded{[this](const LoadLetterLogo&) { load(); },
                 [this](const SaveLetterLogo&) { save(); },
                 [this](const ChangedPdf& e) {
                   if (!e.file) return;
                   if (auto refusal = refusePdf(e.file->bytes)) return refuse(*refusal);
                   auto next = state();
                   next.status = LetterLogoStatus::loaded;
                   next.pdfFile = e.file->name;
                   next.bytes = e.file->bytes;
                   refreshPreviews(next);
                   emit(next);
                 },
                 [this](const ChangedLogo& e) {
                   if (!e.file) return;
                   if (auto refusal = refuseLogo(e.file->bytes)) return refuse(*refusal);
                   auto next = state();
                   next.status = LetterLogoStatus::loaded;
                   next.logoFile = e.file->name;
                   next.logoBytes = e.file->bytes;
                   refreshPreviews(next);
                   emit(next);
                 },
                 [this](const DeletePdf&) {
                   auto next = state();
                   next.status = LetterLogoStatus::loaded;
                   if (next.bytes) {  // a pick goes first; the stored file shows again
                     next.pdfFile.reset();
                     next.bytes.reset();
                   } else {
                     next.currentPdfBytes.reset();
                     next.removeOldPdf = true;
                   }
                   refreshPreviews(next);
                   emit(next);
                 },
                 [this](const DeleteLogo&) {
                   auto next = state();
                   next.status = LetterLogoStatus::loaded;
                   if (next.logoBytes) {
                     next.logoFile.reset();
                     next.logoBytes.reset();
                   } else {
                     next.currentLogoBytes.reset();
                     next.removeOldLogo = true;
                   }
                   refreshPreviews(next);
                   emit(next);
                 }},
      event);
}

void LetterLogoBloc::load() {
  auto next = state();
  next.status = LetterLogoStatus::loading;
  emit(next);
  try {
    next.currentPdfBytes = store_->getLetterPaper(next.store.pdfLetter);
    next.currentLogoBytes = store_->getStoreLogo(next.store.logo);
    next.status = LetterLogoStatus::loaded;
    refreshPreviews(next);
    emit(next);
  } catch (const std::exception& ex) {
    logger().e(ex.what());
    next.status = LetterLogoStatus::error;
    next.message = "Briefpapier / Logo konnte nicht geladen werden";
    next.messageOverride = true;
    next.currentPdfBytes.reset();
    refreshPreviews(next);
    emit(next);
    next.status = LetterLogoStatus::loaded;
    emit(next);
  }
}

void LetterLogoBloc::save() {
  auto next = state();
  next.status = LetterLogoStatus::loading;
  emit(next);
  try {
    store_->updateLetterAndLogo(next.store, next.bytes, next.logoBytes, next.removeOldLogo,
                                next.removeOldPdf);
  } catch (const std::exception& ex) {
    // The pending changes and the stored previews stay: the user can save again.
    logger().e(ex.what());
    next.status = LetterLogoStatus::error;
    next.message = ex.what();
    next.messageOverride = false;
    emit(next);
    return;
  }
  try {
    // Also refreshes the cached logo; the cached letter paper is keyed by its file id.
    if (auto fresh = store_->getCurrentStore()) next.store = *fresh;
  } catch (const std::exception& ex) {
    logger().e(ex.what());
  }
  if (next.bytes) next.currentPdfBytes = next.bytes;
  if (next.logoBytes) next.currentLogoBytes = next.logoBytes;
  next.pdfFile.reset();
  next.bytes.reset();
  next.logoFile.reset();
  next.logoBytes.reset();
  next.removeOldPdf = false;
  next.removeOldLogo = false;
  next.status = LetterLogoStatus::saved;
  refreshPreviews(next);
  emit(next);
}

}  // namespace korvanto
