#pragma once
// The accounting-service sync dialog of the customer editor: load a contact by its id,
// compare it line by line with the stored customer, and take the contact's data over.
// It renders the editor's container and sends its events there.
//
// objectNames: customerSync (dialog), customerSync.contactId, .load, .spinner,
// .lexoffice.<line>, .korvanto.<line> (number, person, street, place, email, telephone,
// mobile), .synchronise
#include <QWidget>
#include <memory>

#include "features/customers/blocs/add_customer_bloc.h"

namespace korvanto {

class CustomDialog;

// The merged customer "Synchronisieren" stores: the stored customer with the contact's
// number, names, address, e-mail, phones, contact id and version.
Customer mergeLexofficeContact(const Customer& stored, const Customer& contact);

// Opens the dialog over parent (open(), not exec()).
CustomDialog* showCustomerSyncDialog(QWidget* parent, std::shared_ptr<AddCustomerBloc> bloc);

}  // namespace korvanto
