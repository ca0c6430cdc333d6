#pragma once
// Where a general-settings page stands; each page uses the values it needs.
namespace korvanto {

enum class SettingsStatus {
  initial,     // at creation (the fields are filled from it), the number ranges after loading
  loading,     // a load or save runs: the overlay covers the page
  loaded,      // the page's values changed before saving
  saved,       // the last save succeeded
  success,     // a test mail went out
  showDialog,  // the footer rules are read: the dialog opens
  error,       // the last load, save or test failed
};

}  // namespace korvanto
