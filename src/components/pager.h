#pragma once
// The paging control of every paged list: a previous arrow, "page / pages" (a click
// goes back to the first page) and a next arrow, over pages of kListPageSize records.
// An arrow that leads nowhere is grey and does nothing; it stays enabled so the
// keyboard focus never jumps off it. A list without records shows no pager at all.
//
// objectNames: name + ".previousPage", ".pageIndicator", ".nextPage".
#include <QWidget>
#include <functional>

class QPushButton;
class QToolButton;

namespace korvanto {

class Pager : public QWidget {
 public:
  // changePage gets the offset of the page asked for.
  Pager(const QString& name, std::function<void(long long offset)> changePage,
        QWidget* parent = nullptr);

  void setPage(long long offset, long long total);
  // The indicator is left out where room is short (the mobile list).
  void setIndicatorVisible(bool visible);

  QString text() const;
  // No records: arrows and indicator are hidden.
  bool isEmpty() const;
  bool canGoBack() const;
  bool canGoForward() const;

 private:
  void restyle();

  std::function<void(long long)> changePage_;
  long long offset_ = 0;
  long long total_ = 0;
  bool indicatorWanted_ = true;
  QToolButton* previous_;
  QPushButton* indicator_;
  QToolButton* next_;
};

// "page / pages" for a list at the offset with the total (no records: "1 / 0", which the
// pager never shows).
QString pagerText(long long offset, long long total);

}  // namespace korvanto
