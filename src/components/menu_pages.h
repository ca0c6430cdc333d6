#pragma once
// The home menu's settings pages that a tile of the settings home selects, in the menu's
// order: one list for the home menu (HomeStatus) and the settings home (AdminTarget).

// X(name) once per page.
#define KORVANTO_SETTINGS_PAGES(X) \
  X(general)                       \
  X(branches)                      \
  X(workers)                       \
  X(localSettings)                 \
  X(backups)                       \
  X(devices)                       \
  X(status)                        \
  X(storagePlaces)                 \
  X(processes)                     \
  X(conditions)                    \
  X(errors)                        \
  X(loaners)                       \
  X(offers)

#define KORVANTO_MENU_ENUMERATOR(name) name,
#define KORVANTO_MENU_NAME(name) #name,
