/*
 * Fills a set of callbacks that pass their arguments on to the mail functions of the same names.
 * The two that attach documents also carry the store repository; the others need nothing beyond
 * their arguments.
 */
#include "mail_senders/job_mail_senders.h"

#include "mail_senders/mail_senders.h"

namespace korvanto {

JobMailSenders programJobMailSenders(std::shared_ptr<StoreRepository> store) {
  JobMailSenders senders;
  // The captured shared_ptr keeps the repository alive as long as the callback exists, even after
  // the caller has let go of it. The call inside finds the namespace's function, not the member
  // being assigned, so it does not call itself.
  senders.sendJobEmail = [store](const std::string& templateText, const Job& job,
                                 const Customer& customer, const Device& device, const Store& shop,
                                 const std::optional<CustomSMTP>& smtp) {
    // Only the repository is set; targetOverride stays empty, so no other recipient replaces the
    // customer.
    sendJobEmail(templateText, job, customer, device, shop, smtp, {.storeRepository = store});
  };
  senders.sendKVAEmail = [store](const std::string& templateText, const std::optional<Kva>& kva,
                                 const Job& job, const Customer& customer, const Store& shop,
                                 const std::optional<CustomSMTP>& smtp) {
    sendKVAEmail(templateText, kva, job, customer, shop, smtp, {.storeRepository = store});
  };
  // Nothing is captured: "store" is the shop here and hides the repository pointer of that name
  // outside.
  senders.sendStatusNotificationEmail = [](const Job& job, const Customer& customer,
                                           const Status& status, const Store& store,
                                           const std::optional<CustomSMTP>& smtp,
                                           const std::optional<std::string>& parcelService,
                                           const std::optional<std::string>& trackingNumber) {
    sendStatusNotificationEmail(job, customer, status, store, smtp, parcelService, trackingNumber);
  };
  senders.serverSetUp = [](const std::optional<CustomSMTP>& smtp) { return mailServerSetUp(smtp); };
  senders.sendThirdPartyKVAEmail = [](const ExternalKVA& kva, const Job& job,
                                      const std::string& recipient, const Store& store,
                                      const std::optional<CustomSMTP>& smtp) {
    sendThirdPartyKVAEmail(kva, job, recipient, store, smtp);
  };
  return senders;
}

}  // namespace korvanto
