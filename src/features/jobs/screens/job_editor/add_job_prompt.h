#pragma once
// What lies over the job form while the editor waits: the pickup-card card (a scanner
// types the card's code into its input) and, while a signature is awaited, the card with
// the signature animation, the help link and "Keine Unterschrift".
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVariantAnimation;

class QBoxLayout;

namespace korvanto {

class CustomTextField;
class ContainerIconButton;

// A pen writing a signature stroke, looping every 3 s while shown.
class SignatureAnimation : public QWidget {
 public:
  explicit SignatureAnimation(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {150, 100}; }
  bool running() const;
  // Where the stroke is, 0..1 (the screen tool freezes it for a picture).
  void setProgress(double progress);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVariantAnimation* loop_;
  double progress_ = 0;
};

enum class AddJobPromptMode { signature, card };

struct AddJobPromptActions {
  std::function<void()> save;   // card: "Speichern"
  std::function<void()> close;  // card: the cross
  std::function<void()> skip;   // signature: "Keine Unterschrift"
  std::function<void()> back;   // signature: "Zurück" and Escape, back to the form
};

// objectNames: job.prompt, job.abholkarte (the card input), job.promptSave,
// job.promptClose, job.signatureCard, job.signatureHelp, job.skipSignature,
// job.signatureBack
class AddJobPrompt : public QWidget {
 public:
  AddJobPrompt(AddJobPromptActions actions, QWidget* parent = nullptr);

  void setMode(AddJobPromptMode mode);
  AddJobPromptMode mode() const { return mode_; }
  CustomTextField* cardInput() const { return card_; }
  SignatureAnimation* animation() const { return animation_; }
  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QBoxLayout* rowLayout_ = nullptr;
  AddJobPromptActions actions_;
  AddJobPromptMode mode_ = AddJobPromptMode::signature;
  QScrollArea* scroll_;
  QWidget* signatureCard_;
  CustomTextField* card_;
  ContainerIconButton* save_;
  QToolButton* close_;
  SignatureAnimation* animation_;
};

// "Wie funktioniert das Unterschriftenpad?", opened with open(); objectName
// job.signatureHelpDialog.
QWidget* showSignatureHelpDialog(QWidget* parent);

}  // namespace korvanto
