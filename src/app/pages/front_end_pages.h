#pragma once
// The customer front ends as the program opens them: the local kiosk from the settings
// home, the online kiosk on its address (over a guest client).
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "packages/repositories.h"

namespace korvanto {

class KioskBloc;
class MyUserBloc;
class StoreBloc;

// The online kiosk's start page for the shop with this id, on repositories that share no
// staff sign-in; notFound runs when the shop's online kiosk is off.
QWidget* makeOnlineKioskPage(const Repositories& guest, const std::string& storeId,
                             std::function<void()> notFound, QWidget* parent = nullptr);

// The customer's status page of a job (shop id, job number, day of intake), read as a
// guest on this computer.
QWidget* makeLocalTrackingPage(const Repositories& guest, const std::string& storeId,
                               const std::string& jobNumber, const std::string& date,
                               QWidget* parent = nullptr);

// The local kiosk in a full-screen window (with several screens on the one picked);
// refused (with a message, false) while the shop is not loaded or has no kiosk PIN; a
// stored PIN the exit cannot take is asked anew first (false; it opens once set).
// toPinSettings opens the page where the PIN is set; the message offers it when given.
bool openLocalKiosk(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                    const Repositories& repositories,
                    const std::shared_ptr<MyUserBloc>& myUser = nullptr,
                    std::function<void()> toPinSettings = {});

// The message of a front end that the shop's missing kiosk PIN keeps shut ("der Kiosk",
// "das Unterschriftenpad"): where the PIN is set, and a button there when toPinSettings
// is given.
void showKioskPinMissing(QWidget* from, const QString& frontEnd,
                         std::function<void()> toPinSettings);

struct HomeContentContext;
// Leads the home page to the kiosk settings, where the PIN is set.
std::function<void()> homeToKioskSettings(const HomeContentContext& c);

}  // namespace korvanto
