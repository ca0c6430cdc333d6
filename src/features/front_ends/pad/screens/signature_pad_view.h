#pragma once
// The signature view of one request: what the customer signs for on the left, the
// drawing field and "Abbrechen", "Feld leeren", "Bestätigen" on the right; narrower than
// 600 the two stand one under the other, and narrower than 760 the buttons do. The field
// is empty whenever another request is shown.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "features/front_ends/pad/screens/pad_texts.h"

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace korvanto {

class SignatureCapture;

// The pad's back arrow at the page's top left: a touch target the views keep free.
inline constexpr int kPadBackSize = 48;

class SignaturePadView : public QWidget {
 public:
  struct Actions {
    std::function<void(const std::string& requestId)> decline;
    std::function<void(const std::string& requestId, std::optional<std::string> png)> confirm;
  };
  SignaturePadView(Actions actions, QWidget* parent = nullptr);
  void show(const JobToSign& request, const PadShop& shop);
  const std::string& requestId() const { return requestId_; }
  SignatureCapture* capture() const { return capture_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Actions actions_;
  std::string requestId_;
  QLabel* intro_;
  QLabel* points_;
  QLabel* notices_;
  QWidget* left_;
  QWidget* right_;
  QBoxLayout* row_;
  QBoxLayout* buttons_;
  SignatureCapture* capture_;
};

}  // namespace korvanto
