#pragma once
// Opening a catalogue editor from another feature (a job editor making a fault or a
// device on the fly): the page goes above `from`, and once it is gone `done` gets the
// record the page saved, read from the page's own container (none when it was left
// without saving or its record was deleted).
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "components/catalogue/catalogue_editor_page.h"
#include "components/page_host.h"

namespace korvanto {

template <class Row>
void openCatalogueEditor(QWidget* from, CatalogueEditorPage<Row>* page,
                         std::function<void(std::optional<typename Row::Record>)> done) {
  using State = typename CatalogueEditorPage<Row>::State;
  auto bloc = page->bloc();
  auto saved = std::make_shared<std::atomic<bool>>(false);
  bloc->listen([saved](const State& s) {
    if (s.status == CatalogueEditorStatus::saved) *saved = true;
  });
  pageHostFor(from).openPage(page, [bloc, saved, done = std::move(done)] {
    const State s = bloc->state();
    const bool kept = *saved && s.record && s.status != CatalogueEditorStatus::deleted;
    if (done) done(kept ? s.record : std::nullopt);
  });
}

}  // namespace korvanto
