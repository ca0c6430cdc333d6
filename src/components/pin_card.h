#pragma once
// The shop's PIN asked over a full-screen front end (kiosk, self-registration): the page
// as it was, blurred and dimmed, behind a card with the PIN field, "Abbrechen" and
// "Bestätigen". An empty PIN never unlocks: a shop without one cannot be left by accident.
// The card covers its parent and follows its size.
#include <QWidget>
#include <functional>
#include <string>

namespace korvanto {

class CustomTextField;

// The field in which staff set the shop's kiosk PIN (settings page, the kiosk tiles):
// digits only, masked, required, and refused unless every exit could take it.
CustomTextField* makeKioskPinField(const QString& objectName, const QString& label,
                                   const QString& description, QWidget* parent);

struct PinCardOptions {
  QString name;         // the card over the page
  QString fieldName;    // the PIN field
  QString cancelName;   // "Abbrechen"
  QString confirmName;  // "Bestätigen"
  std::function<std::string()> pin;  // the PIN that unlocks
  std::function<void()> unlocked;    // confirmed with the PIN (the card is hidden by then)
  // Set: a wrong PIN keeps the card open, empties the field and says this under it.
  QString wrongPinText;
};

class PinCard : public QWidget {
 public:
  PinCard(PinCardOptions options, QWidget* parent);

  // Shows the card over page (grabbed and blurred) and puts the focus into the field.
  void showOver(QWidget* page);
  // Hides the card; the field is emptied.
  void dismiss();
  bool shown() const { return isVisible(); }
  // The field holds the PIN.
  bool matches() const;
  // "Bestätigen": unlocked with the PIN; else the card closes and nothing happens, or,
  // with a wrongPinText, stays open and says so.
  void confirm();
  CustomTextField* field() const { return field_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  PinCardOptions options_;
  CustomTextField* field_;
  QImage backdrop_;
  bool wrongPin_ = false;  // the confirm being checked found a wrong PIN
};

}  // namespace korvanto
