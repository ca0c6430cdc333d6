/*
 * Builds the form for one worker of the shop and keeps it in step with an AddWorkerBloc. Names,
 * e-mail and password stay in their fields until a save, while branch, administrator flag and
 * picture go to the bloc as they change and come back in its state. save() validates, notes what
 * is sent and adds an event; the answer arrives in render(), which updates the widgets and then
 * lets react() report a change of status. A save refused over a conflict goes through
 * askConflict() and is sent again by the same steps. sent_ and sentBranch_ keep the form as sent,
 * so that later input can be told apart from it.
 */
#include "features/resources/workers/screens/add_worker_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/changed_elsewhere_dialog.h"
#include "components/image_sources.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/sent_texts.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "core/date_time.h"
#include "core/store_context.h"
#include "core/utils/messages.h"
#include "core/utils/store_limits.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/branch_repository/branch_repo.h"

namespace korvanto {

using namespace worker_editor;
namespace {

// Missing bytes and bytes that Qt cannot decode end the same way: the image stays null and a
// camera on the theme's primary colour is drawn. The clip path makes either one round, with the
// corners left transparent.
QIcon workerPictureIcon(const std::optional<std::string>& bytes) {
  QPixmap round(160, 160);
  round.fill(Qt::transparent);
  QPainter p(&round);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath circle;
  circle.addEllipse(0, 0, 160, 160);
  p.setClipPath(circle);
  QImage image;
  if (bytes) image.loadFromData(QByteArray::fromStdString(*bytes));
  if (!image.isNull()) {
    p.drawImage(QRect(0, 0, 160, 160),
                image.scaled(160, 160, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
  } else {
    p.fillRect(0, 0, 160, 160, currentTheme().primary);
    makeIcon(Icon::camera, Qt::white).paint(&p, QRect(50, 50, 60, 60));
  }
  return QIcon(round);
}

}  // namespace

AddWorkerScreen::AddWorkerScreen(std::shared_ptr<AddWorkerBloc> bloc,
                                 std::shared_ptr<BranchRepository> branches,
                                 WorkerEditorValues values, PageHost& pages,
                                 OpenBranchFn openBranch, QWidget* parent)
    : ResourceEditorPage(QStringLiteral("addWorker"), QStringLiteral("Mitarbeiter löschen"), pages,
                         parent),
      bloc_(std::move(bloc)),
      values_(std::move(values)),
      openBranch_(std::move(openBranch)) {
  // The stored callback reads fields that are created further down in this constructor, so it must
  // not run before they exist.
  new LeaveGuard(this,
                 {.what = QStringLiteral("diesem Mitarbeiter"),
                  .save = [this] { save(); },
                  .stored =
                      [this] {
                        // The branch, the password and the picture go with the worker.
                        const AddWorkerState s = bloc_->state();
                        // The branch field's text is compared as well as the chosen id, so a
                        // half-typed branch name counts as a change even while the chosen branch
                        // is still the same.
                        return storedText({{"worker", draft().toEntity().toJson()},
                                           {"branch", s.branch ? s.branch->id : std::string()},
                                           {"branchText", branch_->field()->text().toStdString()},
                                           {"password", password_->text().toStdString()},
                                           {"image", s.image.value_or(std::string())},
                                           {"changedImage", s.changedImage},
                                           {"removedImage", s.removedImage}});
                      }});
  setOnDelete([this] {
    askDelete(QStringLiteral("Mitarbeiter"), QStringLiteral("der"), [this] {
      // The worker is read from the state when the user confirms, not when the page is built: a
      // page opened for a new worker has one only after its first save.
      if (auto worker = bloc_->state().worker) bloc_->add(DeleteWorker{*worker});
    });
  });
  auto* pictureRow = new QHBoxLayout;
  picture_ = new QToolButton(card());
  picture_->setObjectName(QStringLiteral("addWorker.picture"));
  picture_->setIconSize(QSize(80, 80));
  picture_->setFixedSize(84, 84);
  picture_->setAutoRaise(true);
  picture_->setToolTip(QStringLiteral("Profilbild hochladen"));
  connect(picture_, &QToolButton::clicked, this, [this] { pickPicture(); });
  pictureRow->addWidget(picture_);
  auto* removePicture = makeIconButton(
      QStringLiteral("addWorker.removePicture"), Icon::remove, QStringLiteral("Profilbild löschen"),
      [this] { bloc_->add(RemoveProfilePicture{}); }, "tool", card());
  styleRoundDeleteButton(removePicture);
  pictureRow->addWidget(removePicture, 0, Qt::AlignBottom);
  pictureRow->addStretch(1);
  form()->addLayout(pictureRow);

  firstName_ = new CustomTextField(QStringLiteral("addWorker.firstName"),
                                   {.label = QStringLiteral("Vorname"), .required = true}, card());
  lastName_ = new CustomTextField(QStringLiteral("addWorker.lastName"),
                                  {.label = QStringLiteral("Nachname"), .required = true}, card());
  email_ = new CustomTextField(
      QStringLiteral("addWorker.email"),
      {.label = QStringLiteral("E-Mail-Adresse"), .kind = FieldKind::email, .required = true},
      card());
  TextFieldOptions password{
      .label = QStringLiteral("Passwort"), .kind = FieldKind::password, .obscureText = true};
  // Only a new worker needs a password. For an existing one the empty field is 0 bytes long and
  // passes, which keeps the stored password.
  password.extraValidator = [this]() -> std::optional<QString> {
    if (!bloc_->state().worker && password_->text().isEmpty())
      return QStringLiteral("Passwort kann nicht leer sein");
    // The account store counts bytes: a letter beyond ASCII takes two or more of them.
    const QString typed = password_->text();
    if (typed.toUtf8().size() <= store_limit::password) return std::nullopt;
    QString message = QStringLiteral("Passwort: höchstens %1 Zeichen").arg(store_limit::password);
    // The hint appears only when the length by storeLength would fit and the bytes alone break the
    // limit. Ten times "ä", for example, is 20 bytes in UTF-8, which the plain message would leave
    // unexplained.
    if (storeLength(typed) <= store_limit::password)
      message += QStringLiteral(" (Umlaute, Akzente und Emoji zählen mehrfach)");
    return message;
  };
  password_ =
      new CustomTextField(QStringLiteral("addWorker.password"), std::move(password), card());
  RecordFieldOptions<Branch> branch;
  branch.name = QStringLiteral("addWorker.branch");
  branch.label = QStringLiteral("Filiale");
  branch.search = [branches](const std::string& text) {
    return branches->queryBranchs(text, 0).items;
  };
  branch.text = [](const Branch& b) { return QString::fromStdString(b.toString()); };
  // The administrator flag is left out of this event, so it carries the branch alone. An empty
  // value is passed on as well.
  branch.chosen = [this](std::optional<Branch> b) {
    bloc_->add(DataChanged{.branch = std::move(b)});
  };
  branch.markTooltip = QStringLiteral("Es ist eine\nFiliale ausgewählt");
  branch_ = std::make_unique<RecordField<Branch>>(std::move(branch), card());
  noBranch_ = makeNoBranchHint(
      QStringLiteral("addWorker"),
      QStringLiteral("Ihr Shop hat noch keine Filiale. Jeder Mitarbeiter gehört zu einer Filiale, "
                     "legen Sie deshalb zuerst eine Filiale an."),
      openBranch_ ? std::function<void()>([this] { createBranch(); }) : nullptr, card());
  admin_ = new QCheckBox(QStringLiteral("Administrator"), card());
  admin_->setObjectName(QStringLiteral("addWorker.admin"));
  // Without administrator rights the box still shows the flag but cannot be clicked, and draft()
  // takes the flag from the bloc's state, so such a user's save carries it as it was.
  admin_->setEnabled(values_.admin);
  // clicked fires for the user's clicks only, not for setChecked(). With toggled, the setChecked()
  // in render() would send an event back to the bloc. The current branch goes along because an
  // empty one in DataChanged can also be a choice made in the branch field.
  connect(admin_, &QCheckBox::clicked, this, [this](bool on) {
    bloc_->add(DataChanged{.branch = bloc_->state().branch, .admin = on});
  });
  auto* adminNote = new QLabel(
      QStringLiteral("Da Administratoren neue Mitarbeiter anlegen und bestehende bearbeiten "
                     "können,\nwird empfohlen, nur einen Administrator anzulegen."),
      card());
  setKind(adminNote, "muted");
  adminNote->setWordWrap(true);
  for (QWidget* w : std::initializer_list<QWidget*>{firstName_, lastName_, email_, password_,
                                                    branch_->field(), noBranch_, admin_,
                                                    adminNote})
    form()->addWidget(w);
  form()->addSpacing(6);
  form()->addWidget(makeActionButton(
      QStringLiteral("addWorker.save"), {.text = QStringLiteral("Mitarbeiter"), .saveSuffix = true},
      [this] { save(); }, card()));

  // The text fields are filled once here and not in render(), because states also arrive while the
  // user types, for instance after a picture was chosen, and would overwrite the input. The
  // password field stays empty.
  const AddWorkerState first = bloc_->state();
  if (first.worker) {
    firstName_->setText(QString::fromStdString(first.worker->firstName));
    lastName_->setText(QString::fromStdString(first.worker->lastName));
    email_->setText(QString::fromStdString(first.worker->email));
  }
  branch_->show(first.branch);
  // Binding comes last because render() touches nearly all the widgets built above.
  bloc_->bind(this, [this](const AddWorkerState& state) { render(state); });
}

// The bloc is shared, so dropping this page's pointer need not end it; the page closes it
// explicitly.
AddWorkerScreen::~AddWorkerScreen() {
  bloc_->close();
}

void AddWorkerScreen::render(const AddWorkerState& state) {
  setTitle(QStringLiteral("Mitarbeiter ") +
           (state.worker ? QStringLiteral("bearbeiten") : QStringLiteral("anlegen")));
  // A new worker has nothing to delete yet, and the signed-in user's own record gets no button
  // either.
  deleteButton()->setVisible(state.worker && state.worker->id != values_.userId);
  setLoading(state.status == AddWorkerStatus::loading);
  noBranch_->setVisible(state.noBranch);
  // Decoding and scaling the picture is skipped unless it differs from the one in the last
  // rendered state.
  if (!shown_ || shown_->image != state.image) picture_->setIcon(workerPictureIcon(state.image));
  admin_->setChecked(state.admin);
  // After a save: the worker as stored, with what was typed since the save was sent.
  if (auto sent = sent_.answeredBy(state.saves)) {
    if (state.status == AddWorkerStatus::saved && state.worker) {
      if (auto shown = frame::shownAfterSave(*sent, draft(), *state.worker)) {
        firstName_->setTextUnlessEditing(QString::fromStdString(shown->firstName));
        lastName_->setTextUnlessEditing(QString::fromStdString(shown->lastName));
        email_->setTextUnlessEditing(QString::fromStdString(shown->email));
      }
      // The branch as stored, unless another one was chosen since.
      const auto chosen = branch_->chosen();
      // Ids are compared, with an empty string for no branch, so "none sent, none chosen" also
      // counts as unchanged. If "b1" was sent and the user has picked "b2" since, the ids differ
      // and "b2" stays in the field.
      if ((chosen ? chosen->id : std::string()) == sentBranch_) branch_->show(state.branch);
    }
    // Placed outside the check for saved because a failed save is an answer too, and the mark set
    // by noteSent() has to be taken back then as well.
    noteSentTexts(this, false);
  }
  // An existing worker keeps the stored password while the field stays empty.
  password_->input()->setPlaceholderText(
      state.worker ? QStringLiteral("Geben Sie ein Passwort für einen bestehenden Mitarbeiter an, "
                                    "wird dieses geändert")
                   : QString());
  // react() needs the state before this one, so shown_ is replaced only afterwards. On the first
  // render a default state with status initial stands in for it.
  react(shown_.value_or(AddWorkerState{}), state);
  shown_ = state;
}

void AddWorkerScreen::react(const AddWorkerState& previous, const AddWorkerState& next) {
  // Only a change of status is reported. A state that differs just in branch or picture would
  // otherwise repeat the last message.
  if (previous.status == next.status || !shownPage()) return;
  if (next.status == AddWorkerStatus::error) {
    LeaveGuard::failedIn(this);
    // A conflict is an error with a question attached; the dialog takes the place of the error
    // message.
    if (next.conflict) {
      askConflict(*next.conflict);
      return;
    }
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(
                         generateErrorMessage("Mitarbeiters", next.message, next.messageOverride)),
                     MessageKind::error);
  } else if (next.status == AddWorkerStatus::saved) {
    // Emptied so that the next save does not send the same password again. This comes before the
    // guard is told, since the text it compares includes the password.
    password_->setText({});
    LeaveGuard::savedIn(this);
    MessageBar::show(this, QStringLiteral("Gespeichert"),
                     QStringLiteral("der Mitarbeiter wurde erfolgreich gespeichert"));
  } else if (next.status == AddWorkerStatus::deleted) {
    deleted();
  }
}

void AddWorkerScreen::askConflict(const WorkerConflict& conflict) {
  static const std::map<std::string, QString> labels{{"firstName", QStringLiteral("Vorname")},
                                                     {"lastName", QStringLiteral("Nachname")},
                                                     {"email", QStringLiteral("E-Mail-Adresse")},
                                                     {"admin", QStringLiteral("Administrator")},
                                                     {"branchID", QStringLiteral("Filiale")}};
  ConflictTexts texts{.labels = labels};
  // The conflicting value of a branch is its id, which tells the user nothing, so its name is
  // shown. An id without a known name falls back to the general text for values. The lambda keeps
  // its own copy of the names and does not depend on the conflict's lifetime.
  texts.formats["branchID"] = [names = conflict.branchNames](const Json& id) {
    if (id.is_string())
      if (auto it = names.find(id.get<std::string>()); it != names.end())
        return QString::fromStdString(it->second);
    return conflictValueText(id);
  };
  // The page can be gone by the time the dialog is answered; the QPointer is null then and the
  // answer is dropped.
  QPointer<AddWorkerScreen> self(this);
  showChangedElsewhereDialog(
      this,
      conflictFields(conflict.attributes, texts, conflict.mine.toJson(), conflict.theirs.toJson()),
      [self](ConflictChoice choice) {
        // Closed without a choice: nothing is saved, the page keeps what was typed.
        if (!self || choice == ConflictChoice::undecided) return;
        // The same order as in save(): guard, note, event. The answer to this second send is
        // matched in render() like that of a first one.
        LeaveGuard::sentIn(self);
        self->noteSent();
        self->bloc_->add(ResolveWorkerConflict{.keepMine = choice == ConflictChoice::mine});
      });
}

void AddWorkerScreen::pickPicture() {
  QPointer<AddWorkerScreen> self(this);
  // The picker may answer after the page was closed or left, so both are checked. Of several
  // chosen files only the first is uploaded.
  imageFilePicker()(this, [self](QStringList paths) {
    if (!self || !self->shownPage() || paths.isEmpty()) return;
    self->bloc_->add(UploadProfilePicture{paths.front().toStdString()});
  });
}

void AddWorkerScreen::createBranch() {
  QPointer<AddWorkerScreen> self(this);
  openBranch_(this, [self](std::optional<Branch> created) {
    if (!self || !self->shownPage()) return;
    // Checked again even when the editor returned no branch, so that the hint follows what the
    // shop has now. A created branch is then put into both the field and the bloc, because a save
    // takes its branch from the bloc's state.
    self->bloc_->add(worker_editor::CheckBranches{});
    if (!created) return;
    self->branch_->show(created);
    self->bloc_->add(DataChanged{.branch = created});
  });
}

void AddWorkerScreen::save() {
  if (sent_.pending()) return;  // one save at a time: a second one could write older values
  bool ok = true;
  for (auto* f : {firstName_, lastName_, email_, password_, branch_->field()})
    ok = f->validate() && ok;
  if (!ok) return;
  Worker w = draft();
  // The time is set here and not in draft(), because the leave guard compares drafts as text and a
  // changing time would make an untouched form look edited.
  w.updatedAt = DateTime::now();
  const Store store = values_.store ? values_.store() : Store{};
  LeaveGuard::sentIn(this);
  // Noted before the event is added, so that the answer cannot arrive ahead of the note it is
  // matched with.
  noteSent();
  // The state decides, not how the page was opened: once a new worker is saved the state holds it,
  // and the next save edits that worker instead of creating a second one.
  if (bloc_->state().worker)
    bloc_->add(EditWorker{w, store, password_->text().toStdString()});
  else
    bloc_->add(AddWorker{w, store, password_->text().toStdString()});
}

void AddWorkerScreen::noteSent() {
  // The number of answered saves comes from the last rendered state, since render() passes the
  // number of each later state to answeredBy().
  sent_.send(draft(), shown_ ? shown_->saves : bloc_->state().saves);
  const auto chosen = branch_->chosen();
  sentBranch_ = chosen ? chosen->id : std::string();
  noteSentTexts(this, true);
}

// Combines the fields' texts with what the bloc holds. An existing worker's id and picture id are
// carried over, as an edit without them would not refer to the same record and picture. Branch and
// password are not part of the result and travel separately.
Worker AddWorkerScreen::draft() const {
  const AddWorkerState current = bloc_->state();
  Worker w;
  w.firstName = firstName_->text().toStdString();
  w.lastName = lastName_->text().toStdString();
  w.email = email_->text().toStdString();
  w.storeID = StoreContext::storeId();
  w.admin = current.admin;
  if (current.worker) {
    w.id = current.worker->id;
    w.profilePictureId = current.worker->profilePictureId;
  }
  return w;
}

void openWorkerEditor(QWidget* from, const ResourcesContext& context, std::optional<Worker> worker,
                      std::optional<Branch> branch, ClosedFn closed) {
  PageHost& pages = resourcesPages(context, from);
  auto bloc = std::make_shared<AddWorkerBloc>(std::move(branch), context.repositories.workers,
                                              std::move(worker), context.repositories.branches);
  // Asked before the bloc is moved into the page, as this pointer is empty afterwards. The result
  // reaches the page as noBranch in a state.
  bloc->add(worker_editor::CheckBranches{});
  pages.openPage(
      new AddWorkerScreen(
          std::move(bloc), context.repositories.branches,
          {.userId = context.userId, .admin = context.admin, .store = context.store}, pages,
          context.openBranch),
      std::move(closed));
}

}  // namespace korvanto
