#pragma once
// The line icons of the whole program, drawn in one colour so they follow the theme.
// New icons go here too, so each is drawn once.
#include <QColor>
#include <QIcon>

namespace korvanto {

enum class Icon {
  // Actions and marks (drawn in icons.cpp).
  add,
  addMany,  // several at once: a stack with a plus
  back,
  close,
  remove,  // waste bin
  edit,
  exportFile,
  importFile,
  next,
  previous,
  reload,
  save,
  search,
  menu,  // also the drag handle
  camera,
  folder,
  image,
  check,
  checkBox,       // ticked box
  checkBoxEmpty,  // empty box
  help,           // question mark in a circle
  warning,
  minus,
  chevronDown,
  chevronUp,
  checkCircle,  // paid
  cancel,       // cross in a circle
  clock,        // open, later
  copy,         // copy a job or a text
  document,     // print on letter paper
  link,         // two chain links: options shown as a pair
  eye,
  eyeOff,
  lock,
  logout,
  code,
  listCheck,  // a status
  checklist,  // the inspection list
  send,       // notify
  plane,      // send a device away
  // Things (drawn in icons_more.cpp).
  person,
  dashboard,
  sheets,  // the job list
  receipt,
  receiptLong,  // estimates to invoice
  dataSet,
  repeat,
  gear,
  bell,
  qrCode,
  archive,
  pin,
  euro,
  speed,  // quick mode
  label,
  creditCard,  // pickup card
  devices,     // loaner
  phone,       // a device
  shop,
  tool,  // wrench
  storage,
  brokenImage,  // a condition
  inbox,        // a process
  palette,      // a colour choice
  print,        // a printer: print a document
  labels,       // a label beside a slip: labels with the pickup slip
};

// Drawn for a logical size of 24 at twice the pixel density; a disabled state is
// drawn in the colour at 40 % opacity.
QIcon makeIcon(Icon icon, const QColor& colour);

}  // namespace korvanto
