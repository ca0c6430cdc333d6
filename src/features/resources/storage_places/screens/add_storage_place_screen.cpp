/*
 * Builds the editor page for one storage place and passes its input to the bloc as events. Index
 * and name live in the widgets, while the chosen branch and the ticked groups live in the bloc's
 * state; draft() joins both into the place to write. States return through render(), which
 * refreshes the widgets and leaves messages and the reaction to a deletion to react(). Between
 * sending a save and its answer, sent_ keeps the place as sent, and no second save starts. The
 * opening function at the end connects repositories, bloc and page and requests the first data.
 */
#include "features/resources/storage_places/screens/add_storage_place_screen.h"

#include <QGridLayout>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/sent_texts.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "core/date_time.h"
#include "core/utils/messages.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/branch_repository/branch_repo.h"

namespace korvanto {

using namespace storage_place_editor;

// One column for each full 300 pixels, but no more than there are groups and at least one: width
// 950 gives 3 for 5 groups and 2 for 2 groups, width 200 gives 1. The lower bound also covers zero
// groups and keeps the division by columns_ in rebuildGroups() valid.
int storageGroupColumns(int width, int groups) {
  return std::max(1, std::min(groups, width / 300));
}

AddStoragePlaceScreen::AddStoragePlaceScreen(std::shared_ptr<AddStoragePlaceBloc> bloc,
                                             std::shared_ptr<BranchRepository> branches,
                                             const std::vector<Branch>& knownBranches,
                                             PageHost& pages, OpenBranchFn openBranch,
                                             QWidget* parent)
    : ResourceEditorPage(QStringLiteral("storagePlace"), QStringLiteral("Lagerfach löschen"), pages,
                         parent),
      bloc_(std::move(bloc)),
      openBranch_(std::move(openBranch)) {
  new LeaveGuard(this,
                 {.what = QStringLiteral("diesem Lagerfach"),
                  .save = [this] { save(); },
                  .stored =
                      [this] {
                        // The draft knows a branch only by the id of a chosen one. The field's own
                        // text is added so that text typed without choosing a branch shows up as
                        // well.
                        return storedText({{"place", draft().toEntity().toJson()},
                                           {"branch", branch_->field()->text().toStdString()}});
                      }});
  setOnDelete([this] {
    // An occupied place names its job; the job loses the place with it.
    DeleteUses uses;
    // Read when deletion is requested, not when the page is built, since a save or a freeing may
    // have changed the place by then.
    const auto place = bloc_->state().storagePlace;
    if (place && !place->isFree()) {
      uses.lines << QStringLiteral("1 Auftrag liegt darin: Auftrag ") +
                        QString::fromStdString(place->connectedJob.value_or("ohne Nummer"));
      uses.consequence = QStringLiteral(
          "Der Auftrag verliert dieses Lagerfach und zeigt danach keines mehr an; das Gerät "
          "sollte vorher in ein anderes Fach.");
    }
    askDelete(
        QStringLiteral("Lagerfach"), QStringLiteral("das"),
        [this] {
          // The state is asked again on confirmation, as it may have moved on while the question
          // was open.
          if (auto place = bloc_->state().storagePlace) bloc_->add(DeleteStoragePlace{*place});
        },
        uses);
  });
  free_ = addBarAction(
      QStringLiteral("storagePlace.free"), Icon::minus,
      QStringLiteral("Lagerfach leeren\n(Nutzen Sie diese Funktion, wenn das Lagerfach\n"
                     "fälschlicherweise einem Auftrag zugeordnet ist)"),
      [this] { showFreeRequestDialog(this, bloc_); });
  free_->setVisible(false);

  index_ = new CustomTextField(
      QStringLiteral("storagePlace.index"),
      {.label = QStringLiteral("Index"),
       .kind = FieldKind::integer,
       .required = true,
       .hint = QStringLiteral("Nur Ziffern, z. B. 12"),
       .description = QStringLiteral("Die Nummer des Fachs, nur Ziffern; Buchstaben gehören in die "
                                     "Bezeichnung.")},
      card());
  name_ = new CustomTextField(QStringLiteral("storagePlace.name"),
                              {.label = QStringLiteral("Bezeichnung"), .required = true}, card());
  RecordFieldOptions<Branch> branch;
  branch.name = QStringLiteral("storagePlace.branch");
  branch.label = QStringLiteral("Filiale");
  // Captures the shared pointer by value, so the repository lives as long as the field keeps this
  // search function.
  branch.search = [branches](const std::string& text) {
    return branches->queryBranchs(text, 0).items;
  };
  branch.text = [](const Branch& b) { return QString::fromStdString(b.toString()); };
  branch.chosen = [this](std::optional<Branch> b) { bloc_->add(BranchChanged{std::move(b)}); };
  branch.markTooltip = QStringLiteral("Es ist eine\nFiliale ausgewählt");
  branch_ = std::make_unique<RecordField<Branch>>(std::move(branch), card());
  form()->addWidget(index_);
  form()->addWidget(name_);
  form()->addWidget(branch_->field());
  noBranch_ = makeNoBranchHint(
      QStringLiteral("storagePlace"),
      QStringLiteral("Ihr Shop hat noch keine Filiale. Jedes Lagerfach gehört zu einer Filiale, "
                     "legen Sie deshalb zuerst eine Filiale an."),
      openBranch_ ? std::function<void()>([this] { createBranch(); }) : nullptr, card());
  form()->addWidget(noBranch_);

  auto* heading = new QLabel(QStringLiteral("Gerätegruppen:"), card());
  setKind(heading, "subheading");
  auto* note = new QLabel(
      QStringLiteral("Wenn das Lagerfach nur für bestimmte Gerätegruppen ist, kann dies hier "
                     "eingestellt werden\n(ist keine Gruppe ausgewählt, kann jedes Gerät in diesem "
                     "Lagerfach abgelegt werden)"),
      card());
  setKind(note, "muted");
  note->setWordWrap(true);
  form()->addWidget(heading);
  form()->addWidget(note);
  auto* progress = new QProgressBar(card());
  progress->setObjectName(QStringLiteral("storagePlace.groupsLoading"));
  // A range from 0 to 0 makes Qt show a busy indicator without a percentage, as the length of the
  // loading is unknown.
  progress->setRange(0, 0);
  progress->setMaximumWidth(120);
  progress->setTextVisible(false);
  groupsLoading_ = progress;
  form()->addWidget(groupsLoading_);
  groupsBox_ = new QWidget(card());
  groupsBox_->setObjectName(QStringLiteral("storagePlace.groups"));
  groups_ = new QGridLayout(groupsBox_);
  groups_->setContentsMargins(0, 0, 0, 0);
  groups_->setSpacing(10);
  form()->addWidget(groupsBox_);

  form()->addSpacing(6);
  form()->addWidget(makeActionButton(
      QStringLiteral("storagePlace.save"),
      {.text = QStringLiteral("Lagerfach"), .saveSuffix = true}, [this] { save(); }, card()));

  // The place's branch among those the list knows; none when it is not among them.
  const auto opened = bloc_->state().storagePlace;
  if (opened) {
    fill(*opened);
    std::optional<Branch> found;
    for (const auto& b : knownBranches)
      if (opened->branchID && b.id == *opened->branchID) found = b;
    branch_->show(found);
    // Showing the branch in the field is not enough: draft() takes it from the bloc's state, so it
    // has to be sent there too.
    bloc_->add(BranchChanged{found});
  }
  // Bound only after all widgets are made, because render() uses them without checking for null.
  bloc_->bind(this, [this](const AddStoragePlaceState& state) { render(state); });
}

AddStoragePlaceScreen::~AddStoragePlaceScreen() {
  // The bloc is shared, for example with the button of the freeing dialog, so dropping this page's
  // pointer need not end it; it is closed explicitly.
  bloc_->close();
}

// Sets index and name only. The ticks are redrawn from the state, and the branch field is set
// where a branch is found or created.
void AddStoragePlaceScreen::fill(const StoragePlace& place) {
  index_->setTextUnlessEditing(QString::number(place.index));
  name_->setTextUnlessEditing(QString::fromStdString(place.name));
}

void AddStoragePlaceScreen::render(const AddStoragePlaceState& state) {
  // After a save: the place as stored, with what was typed since the save was sent.
  if (auto sent = sent_.answeredBy(state.saves)) {
    // Three versions go into the merge: the place as sent, the form as it stands now and the place
    // as stored. A failed save also ends the wait but leaves the fields as typed.
    if (state.status == AddStoragePlaceStatus::saved && state.storagePlace)
      if (auto shown = frame::shownAfterSave(*sent, draft(), *state.storagePlace)) fill(*shown);
    noteSentTexts(this, false);
  }
  setTitle(QStringLiteral("Lagerfach ") +
           (state.storagePlace ? QStringLiteral("bearbeiten") : QStringLiteral("anlegen")));
  deleteButton()->setVisible(state.storagePlace.has_value());
  free_->setVisible(state.storagePlace && !state.storagePlace->isFree());
  noBranch_->setVisible(state.noBranch);
  setLoading(state.status == AddStoragePlaceStatus::loading);
  // Tied to the groups rather than to the status, so the loading state of a save does not bring
  // the bar back.
  groupsLoading_->setVisible(!state.groups);
  if (!shown_ || shown_->groups != state.groups || shown_->selectedGroups != state.selectedGroups)
    rebuildGroups(state);
  // Needs the state shown before, so shown_ is replaced only afterwards. On the first call a
  // default state with status initial takes its place.
  react(shown_.value_or(AddStoragePlaceState{}), state);
  shown_ = state;
}

void AddStoragePlaceScreen::rebuildGroups(const AddStoragePlaceState& state) {
  // takeAt() only detaches the layout item; the tile remains a child of groupsBox_ and must be
  // deleted as well, or old tiles would stay on the page. The loop ends when the empty layout
  // returns null.
  while (auto* item = groups_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!state.groups) return;
  const int count = static_cast<int>(state.groups->size());
  // Kept so that resizeEvent() can tell whether the column count changes. Both places must compute
  // it from the same reduced width: a page 1000 wide with 5 groups has 912 left and gets 3
  // columns.
  columns_ = storageGroupColumns(width() - 88, count);
  for (int i = 0; i < count; ++i) {
    const std::string& group = (*state.groups)[i];
    const bool ticked = std::find(state.selectedGroups.begin(), state.selectedGroups.end(),
                                  group) != state.selectedGroups.end();
    auto* tile = new QPushButton(QString::fromStdString(group), groupsBox_);
    tile->setObjectName(QStringLiteral("storagePlace.group%1").arg(i));
    tile->setIcon(makeIcon(Icon::check, ticked ? QColor(0x4C, 0xAF, 0x50) : currentTheme().muted));
    tile->setCheckable(true);
    tile->setChecked(ticked);
    tile->setStyleSheet(QStringLiteral("text-align: left; padding: 8px;"));
    // The capture copies the name. The reference points into the state passed in, which need not
    // exist any more when the tile is clicked.
    connect(tile, &QPushButton::clicked, this, [this, group] { bloc_->add(GroupsChanged{group}); });
    // Fills row by row: with 3 columns, the tile with index 4 lands in row 1, column 1.
    groups_->addWidget(tile, i / columns_, i % columns_);
  }
}

void AddStoragePlaceScreen::resizeEvent(QResizeEvent* event) {
  ResourceEditorPage::resizeEvent(event);
  // Rebuilds only when the width crosses a column step. With 5 groups, going from 900 to 950 keeps
  // 2 columns, while 1000 gives 3. Before the groups are loaded there is nothing to arrange.
  if (shown_ && shown_->groups &&
      storageGroupColumns(width() - 88, static_cast<int>(shown_->groups->size())) != columns_)
    rebuildGroups(*shown_);
}

void AddStoragePlaceScreen::react(const AddStoragePlaceState& previous,
                                  const AddStoragePlaceState& next) {
  // Reacts to a change of status only, so a state that merely updates the branch hint does not
  // repeat the last message.
  if (previous.status == next.status || !shownPage()) return;
  if (next.status == AddStoragePlaceStatus::error) {
    // Together with savedIn() below, this closes what sentIn() opened in save().
    LeaveGuard::failedIn(this);
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(
                         generateErrorMessage("Lagerfachs", next.message, next.messageOverride)),
                     MessageKind::error);
  } else if (next.status == AddStoragePlaceStatus::saved) {
    LeaveGuard::savedIn(this);
    MessageBar::show(this, QStringLiteral("Gespeichert"),
                     QStringLiteral("das Lagerfach wurde erfolgreich gespeichert"));
  }
  else if (next.status == AddStoragePlaceStatus::deleted)
    deleted();
}

void AddStoragePlaceScreen::save() {
  if (sent_.pending()) return;  // one save at a time: a second one could write older values
  bool ok = index_->validate();
  // validate() stands before the && so that it runs even when an earlier field failed. With the
  // operands swapped, the first invalid field would skip the checks of the rest.
  ok = name_->validate() && ok;
  ok = branch_->field()->validate() && ok;
  if (!ok) return;
  StoragePlace p = draft();
  p.updatedAt = p.createdAt = DateTime::now();
  LeaveGuard::sentIn(this);
  // Recorded before the event goes out, so the answer cannot arrive before the page waits for it.
  // A fresh draft() is kept instead of p, because the draft that render() compares later carries
  // no times either. The count last shown marks the point after which a state can be the answer.
  sent_.send(draft(), shown_ ? shown_->saves : bloc_->state().saves);
  noteSentTexts(this, true);
  if (bloc_->state().storagePlace)
    bloc_->add(EditStoragePlace{p});
  else
    bloc_->add(AddStoragePlace{p});
}

StoragePlace AddStoragePlaceScreen::draft() const {
  const AddStoragePlaceState current = bloc_->state();
  StoragePlace p;
  // Input that is no number becomes 0. save() validates first, but the leave guard and render()
  // also call this on an unfinished form.
  p.index = index_->integerValue().value_or(0);
  p.name = name_->text().toStdString();
  // Job and id come from the current state, not from the form, so they follow the version last
  // stored or freed. For a new place they keep their defaults.
  if (current.storagePlace) {
    p.connectedJob = current.storagePlace->connectedJob;
    p.jobID = current.storagePlace->jobID;
    p.id = current.storagePlace->id;
  }
  p.allowedGroups = current.selectedGroups;
  p.branchID = current.branch ? std::optional<std::string>(current.branch->id) : std::nullopt;
  return p;
}

void AddStoragePlaceScreen::createBranch() {
  // The page may be destroyed while the branch editor is open. The QPointer is then null, where a
  // captured this would dangle.
  QPointer<AddStoragePlaceScreen> self(this);
  openBranch_(this, [self](std::optional<Branch> created) {
    if (!self || !self->shownPage()) return;
    // Asked before the early return, so the hint is brought up to date even when no branch is
    // handed back.
    self->bloc_->add(CheckBranches{});
    if (!created) return;
    self->branch_->show(created);
    self->bloc_->add(BranchChanged{created});
  });
}

CustomDialog* showFreeRequestDialog(QWidget* parent, std::shared_ptr<AddStoragePlaceBloc> bloc) {
  auto* dialog = new CustomDialog(QStringLiteral("freeRequestDialog"), parent);
  // Qt deletes the dialog once it is accepted or rejected, so the returned pointer is valid only
  // while the dialog is open.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setHeading(QStringLiteral("Lagerfach wirklich leeren?"));
  auto* text = new QLabel(
      QStringLiteral("Diese Funktion sollte nur genutzt werden, wenn das Lagerfach in der "
                     "Auftragsübersicht augenscheinlich keinem Auftrag zugeordnet ist, aber in der "
                     "Lagerfachübersicht schon.\nWenn Sie ein Lagerfach leeren, welches noch "
                     "einem Auftrag zugeordnet ist, kann es vorkommen, dass dem Lagerfach mehrere "
                     "Aufträge zugeordnet werden."),
      dialog);
  text->setObjectName(QStringLiteral("freeRequestDialog.text"));
  setKind(text, "muted");
  text->setWordWrap(true);
  dialog->content()->addWidget(text);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(20);
  buttons->addWidget(makeActionButton(
      QStringLiteral("freeRequestDialog.free"),
      {.text = QStringLiteral("Leeren"), .saveIcon = false, .kind = "danger"},
      [dialog, bloc] {
        // The captured shared pointer keeps the bloc alive for this call even if the page has let
        // go of it.
        bloc->add(ForceFreeStoragePlace{});
        dialog->accept();
      },
      dialog));
  buttons->addWidget(makeActionButton(
      QStringLiteral("freeRequestDialog.cancel"),
      {.text = QStringLiteral("Abbrechen"), .saveIcon = false, .kind = "secondary"},
      [dialog] { dialog->reject(); }, dialog));
  dialog->content()->addLayout(buttons);
  // Does not wait for an answer; the work is done in the button callbacks after this function has
  // returned.
  dialog->open();
  return dialog;
}

void openStoragePlaceEditor(QWidget* from, const ResourcesContext& context,
                            std::optional<StoragePlace> place, const std::vector<Branch>& branches,
                            ClosedFn closed) {
  PageHost& pages = resourcesPages(context, from);
  auto bloc = std::make_shared<AddStoragePlaceBloc>(context.repositories.branches,
                                                    context.repositories.devices,
                                                    context.repositories.storagePlaces,
                                                    std::move(place));
  // The page itself never requests the groups. This event is what fills the grid and lets the bloc
  // accept a save.
  bloc->add(ListDeviceGroups{});
  bloc->add(CheckBranches{});
  pages.openPage(new AddStoragePlaceScreen(std::move(bloc), context.repositories.branches,
                                           branches, pages, context.openBranch),
                 std::move(closed));
}

}  // namespace korvanto
