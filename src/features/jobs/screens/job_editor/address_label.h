#pragma once
// A web address or command line shown whole in a narrow column: it has no blanks to wrap
// at, so it breaks after its slashes. Its height for a width is laid out once per width
// and text, not at every pass of the form's layout (each laid out the text anew).
#include <QLabel>
#include <QString>
#include <array>
#include <utility>

namespace korvanto {

class AddressLabel : public QLabel {
 public:
  explicit AddressLabel(QWidget* parent = nullptr);

  // Shows the address with break chances after its slashes.
  void setAddress(const QString& address);
  // The address as given, without the break chances.
  const QString& address() const { return address_; }

  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;

 private:
  QString address_;
  // (width, height) of the last few widths asked for the text in heightsFor_.
  mutable std::array<std::pair<int, int>, 4> heights_{};
  mutable std::size_t nextHeight_ = 0;
  mutable QString heightsFor_;
};

}  // namespace korvanto
