#pragma once
// The kiosk's step screens, one per KioskStatus, each in the step frame and rebuilt
// from every state of the kiosk container.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/front_ends/kiosk/blocs/kiosk_bloc.h"

namespace korvanto {

class CustomTextField;

// The field shows the text holder and writes every edit into it; a text set by the
// container (a match, a reset) reaches the field on its thread.
void bindKioskText(CustomTextField* field, KioskText* text);

struct KioskStepContext {
  std::shared_ptr<KioskBloc> bloc;
  // Closes the host page (back to the start page); the kiosk is reset by then.
  std::function<void()> closeHost;
};

// The screen of the step; nullptr for the error step.
QWidget* makeKioskStep(KioskStatus status, const KioskStepContext& context, QWidget* parent);

// The selection steps (group, manufacturer, sub-group, model, faults).
QWidget* makeKioskSelectionStep(KioskStatus status, const KioskStepContext& context,
                                QWidget* parent);
QWidget* makeKioskEnterDetails(const KioskStepContext& context, QWidget* parent);
QWidget* makeKioskEnterCustomerDetails(const KioskStepContext& context, QWidget* parent);
QWidget* makeKioskSummary(const KioskStepContext& context, QWidget* parent);
QWidget* makeKioskSubmitted(const KioskStepContext& context, QWidget* parent);

// The three summary cards (device, job, customer); full: the summary step's form
// (lines whole, salutation, the typed lock code) instead of the panel's.
// objectNames kioskStep.cardDevice, kioskStep.cardJob, kioskStep.cardCustomer.
QWidget* makeKioskSummaryCards(std::shared_ptr<KioskBloc> bloc, bool full, QWidget* parent);
// Step 3 of the online confirmation: where the customer follows his repair. The status
// website and the app (settings STATUS_PAGE_URL, APP_URL) are named only when set.
struct KioskStatusStep {
  QString jobNumber, date, customerNumber, storeNumber;
  std::optional<std::string> statusPage, app;
};
QString kioskStatusStepText(const KioskStatusStep& step);

// The lines of the cards, first line bold (tests read them).
std::vector<QString> kioskDeviceLines(const KioskState& state);
std::vector<QString> kioskJobLines(const KioskState& state, bool full);
std::vector<QString> kioskCustomerLines(const KioskState& state, bool full);

}  // namespace korvanto
