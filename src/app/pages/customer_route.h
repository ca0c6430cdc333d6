#pragma once
// The customer editor as the app opens it: customer repositories bound to the shop's
// accounting-service connection, and the job editor behind "Mit Auftrag speichern" and
// the history's "Anzeigen".
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/customers/screens/add_customer_screen.h"
#include "features/home/screens/home_content.h"

namespace korvanto {

// The page's customer repository: the shared one, or with a connection a new one that
// knows it.
std::shared_ptr<CustomerRepository> pageCustomerRepository(const HomeContentContext& c);

CustomerEditorOptions pageCustomerEditorOptions(const HomeContentContext& c);

// Opens the editor for customer (none: a new one); done gets the customer the editor
// stored (from its state), or none.
void routeToCustomerPage(QWidget* from, const HomeContentContext& c,
                         std::optional<Customer> customer, bool closeOnSave,
                         std::function<void(std::optional<Customer>)> done,
                         std::shared_ptr<CustomerRepository> given = {});

}  // namespace korvanto
