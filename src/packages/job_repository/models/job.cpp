#include "packages/job_repository/models/job.h"

namespace korvanto {

namespace {

template <class T>
void keepOrSet(std::optional<T>& field, const std::optional<T>& given) {
  if (given) field = given;
}

}  // namespace

Job Job::copyWith(const JobChanges& c) const {
  Job j = *this;
  j.archived = keepOr(c.archived, archived);
  keepOrSet(j.customerId, c.customerId);
  j.deliveryNote = c.deliveryNote.apply(deliveryNote);
  keepOrSet(j.deliveryService, c.deliveryService);
  j.externalKvaId = c.externalKvaId.apply(externalKvaId);
  keepOrSet(j.historie, c.historie);
  j.id = keepOr(c.id, id);
  keepOrSet(j.kvaData, c.kvaData);
  j.loanerID = keepOr(c.loanerID, loanerID);
  j.number = keepOr(c.number, number);
  j.pin = c.pin.apply(pin);
  keepOrSet(j.returnCard, c.returnCard);
  j.signatureIDCreated = keepOr(c.signatureIDCreated, signatureIDCreated);
  j.signatureIDFinished = keepOr(c.signatureIDFinished, signatureIDFinished);
  j.signedCreated = keepOr(c.signedCreated, signedCreated);
  j.signedFinished = keepOr(c.signedFinished, signedFinished);
  keepOrSet(j.status, c.status);
  keepOrSet(j.statusId, c.statusId);
  j.storage = keepOr(c.storage, storage);
  j.storagePlaceId = c.storagePlaceId.apply(storagePlaceId);
  keepOrSet(j.trackingNumber, c.trackingNumber);
  j.usedParts = keepOr(c.usedParts, usedParts);
  return j;
}

}  // namespace korvanto
