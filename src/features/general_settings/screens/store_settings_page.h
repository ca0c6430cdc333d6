#pragma once
// A general-settings page over a StorePageBloc: fills its fields from the initial state
// only (what the user typed survives every later state), shows the overlay while
// loading and the page's message bars as the status changes.
#include <QCheckBox>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "components/changed_elsewhere_dialog.h"
#include "components/unsaved_changes.h"
#include "core/store_context.h"
#include "core/utils/messages.h"
#include "features/general_settings/blocs/store_page_bloc.h"
#include "features/general_settings/screens/settings_page.h"

namespace korvanto {

struct StorePageTexts {
  QString saved;           // the bar "Gespeichert"
  std::string subject;     // of the failure sentence
  std::string prefix = "der";
  QString successTitle;    // the bar after a test mail
  QString successText;
};

template <class Fields>
class StoreSettingsPage : public GeneralSettingsPage {
 public:
  using State = StorePageState<Fields>;
  using Container = StorePageBloc<Fields>;

  StoreSettingsPage(const QString& name, const QString& title, PageHost& pages,
                    std::shared_ptr<Container> bloc, StorePageTexts texts)
      : GeneralSettingsPage(name, title, pages), bloc_(std::move(bloc)), texts_(std::move(texts)) {}
  // Closes the container; a save sent before still gets done.
  ~StoreSettingsPage() override { bloc_->close(); }

  const std::shared_ptr<Container>& bloc() const { return bloc_; }

 protected:
  // Called last in the derived constructor: renders the current state, then each later one.
  void start() {
    bloc_->bind(this, [this](const State& s) { renderState(s); });
  }
  // The fields from the state; only for the initial state.
  virtual void fill(const State&) {}
  // What follows every state (switches, colours, rows).
  virtual void show(const State&) {}
  void change(std::function<void(Fields&)> edit) { bloc_->add(ChangeFields<Fields>{std::move(edit)}); }
  using Build = std::function<Store(const Store&, const Fields&)>;
  // The save button. check tests the fields and marks those that fail (none: nothing to
  // test); draft reads the inputs as they stand, here on the screen's thread, into what
  // the save writes from the container's store and values. The leave guard compares the
  // same record, so whatever the save takes counts as a change.
  QPushButton* addStoreSaveButton(std::function<bool()> check, std::function<Build()> draft) {
    draft_ = draft;
    return addSaveButton(
        [this, check, draft] {
          if (check && !check()) return;
          saveSent();
          noteSent();
          bloc_->add(SaveStore<Fields>{draft()});
        },
        [this, draft] {
          const State s = bloc_->state();
          return storedRecord(draft()(s.store, s.fields));
        });
  }

 private:
  void renderState(const State& s) {
    setLoading(s.status == SettingsStatus::loading);
    if (s.status == SettingsStatus::initial) {
      fill(s);
    } else if (s.refills != shownRefills_) {
      // After a save: the store as stored, with what was typed since the save was sent;
      // nothing to fill when the page shows that already.
      std::optional<Store> shown = s.store;
      if (sent_ && draft_) shown = frame::shownAfterSave(*sent_, draft_()(s.store, s.fields), s.store);
      sent_.reset();
      if (shown) {
        State refill = s;
        refill.store = *shown;
        fill(refill);
      }
    }
    shownRefills_ = s.refills;
    show(s);
    const bool changed = !shownStatus_ || *shownStatus_ != s.status;
    shownStatus_ = s.status;
    if (!changed) return;
    if (s.status == SettingsStatus::saved) showSaved(texts_.saved);
    if (s.status == SettingsStatus::success) showInfo(texts_.successTitle, texts_.successText);
    if (s.status == SettingsStatus::error && s.conflict) {
      saveRefused();
      askConflict(*s.conflict);
      return;
    }
    if (s.status == SettingsStatus::error)
      showFailure(QString::fromStdString(
          generateErrorMessage(texts_.subject, s.message, s.messageOverride, texts_.prefix)));
  }

  void askConflict(const frame::SaveConflict<Store>& conflict) {
    static const std::map<std::string, QString> labels{
        {"storeName", QStringLiteral("Shop-Name")},
        {"street", QStringLiteral("Straße und Hausnummer")},
        {"plz", QStringLiteral("Postleitzahl")},
        {"city", QStringLiteral("Ort")},
        {"telephoneNumber", QStringLiteral("Telefonnummer")},
        {"email", QStringLiteral("E-Mail")},
        {"url", QStringLiteral("Website")},
        {"appColor", QStringLiteral("Primärfarbe")},
        {"secondaryColor", QStringLiteral("Sekundärfarbe")},
        {"taxNumber", QStringLiteral("Steuernummer / USt-IdNr.")},
        {"vatFree", QStringLiteral("Umsatzsteuerbefreit")},
        {"checklist", QStringLiteral("Checkliste")},
        {"invoiceText", QStringLiteral("Rechnungstext")},
        {"kvaFooter", QStringLiteral("Fußzeile des Kostenvoranschlags")},
        {"kvaCost", QStringLiteral("Kosten des Kostenvoranschlags")},
        {"jobEmail", QStringLiteral("E-Mail zum Auftrag")},
        {"kvaEmail", QStringLiteral("E-Mail zum Kostenvoranschlag")},
        {"invoiceEmail", QStringLiteral("E-Mail zur Rechnung")},
        {"email_signature", QStringLiteral("Signatur")},
        {"bccEmail", QStringLiteral("BCC-Adresse")}};
    QPointer<StoreSettingsPage> self(this);
    const ConflictTexts texts{.labels = labels, .formats = {{"kvaCost", conflictMoneyText}}};
    showChangedElsewhereDialog(this,
                               conflictFields(conflict.attributes, texts,
                                              conflict.mine.toEntity().toJson(),
                                              conflict.theirs.toEntity().toJson()),
                               [self](ConflictChoice choice) {
                                 // Closed without a choice: nothing is saved, the page
                                 // keeps what was typed.
                                 if (!self || choice == ConflictChoice::undecided) return;
                                 self->saveSent();
                                 self->noteSent();
                                 self->bloc_->add(ResolveStoreConflict{
                                     .keepMine = choice == ConflictChoice::mine});
                               });
  }

  // The record the save being sent is made from, for the fill after it.
  void noteSent() {
    if (!draft_) return;
    const State s = bloc_->state();
    sent_ = draft_()(s.store, s.fields);
  }

  std::shared_ptr<Container> bloc_;
  StorePageTexts texts_;
  std::function<Build()> draft_;
  std::optional<Store> sent_;
  std::optional<SettingsStatus> shownStatus_;
  int shownRefills_ = 0;
};

// A page's save: its section written with write (a member of StoreRepository), then the
// store as stored read back. The write has landed by then: a shop document that an older
// version left without some key cannot be read whole, and the page goes on from what it
// wrote instead of reporting a stored save as failed.
template <class Repository, class Write>
auto saveSection(std::shared_ptr<Repository> repo, Write write) {
  return [repo = std::move(repo), write](const Store& s, const Store& base) {
    ((*repo).*write)(s, base);
    try {
      return repo->getStoreById(StoreContext::storeId());
    } catch (const std::exception& e) {
      logger().i(std::string("Einstellungen gespeichert, Shop nicht ganz lesbar: ") + e.what());
      return s;
    }
  };
}

// A switch that shows the value without reporting it back.
inline void showSwitch(QCheckBox* box, bool on) {
  if (box->isChecked() == on) return;
  const QSignalBlocker quiet(box);
  box->setChecked(on);
}

}  // namespace korvanto
