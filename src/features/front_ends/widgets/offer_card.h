#pragma once
// The two drawings of an offer: OfferCard (offer list, the pad's idle carousel, the
// editor's preview) and FullScreenOfferCard (the television). Both paint; no child
// widgets, so a display that shows them for days grows nothing.
#include <QImage>
#include <QWidget>
#include <map>
#include <string>

#include "packages/offer_repository/models/offer.h"

namespace korvanto {

using OfferImages = std::map<std::string, std::string>;

class OfferCard : public QWidget {
 public:
  // sizeFactor: how many cards stand side by side (the list's columns, 1 on the pad).
  OfferCard(const Offer& offer, const OfferImages& images, int sizeFactor,
            QWidget* parent = nullptr);
  void setOffer(const Offer& offer, const OfferImages& images, int sizeFactor);
  const Offer& offer() const { return offer_; }
  // Whether the offer's own picture is drawn (else the gradient or white with noise).
  bool showsPicture() const { return !picture_.isNull(); }
  // The lines drawn, top to bottom (empty lines are left out).
  QStringList shownLines() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Offer offer_;
  QImage picture_;
  int sizeFactor_ = 1;
};

class FullScreenOfferCard : public QWidget {
 public:
  FullScreenOfferCard(const Offer& offer, const OfferImages& images, QWidget* parent = nullptr);
  const Offer& offer() const { return offer_; }
  bool showsPicture() const { return !picture_.isNull(); }
  QStringList shownLines() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Offer offer_;
  QImage picture_;
};

// The offer's background: its two colours from bottom left to top right without a
// picture, white with one.
void paintOfferBackground(QPainter& painter, const QRectF& rect, const Offer& offer);

}  // namespace korvanto
