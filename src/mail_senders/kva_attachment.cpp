#include "mail_senders/kva_attachment.h"

#include <stdexcept>

namespace korvanto {

// The cost-estimate document builder is not part of the program yet.
std::string buildKvaAttachment(const Kva&, const Job&, const Customer&, const Store&, bool,
                               const std::optional<std::string>&) {
  throw std::runtime_error("Das Dokument des Kostenvoranschlags kann noch nicht erstellt werden.");
}

}  // namespace korvanto
