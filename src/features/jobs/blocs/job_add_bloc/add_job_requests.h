#pragma once
// The job editor's open pad requests (inside the editor's own files only).
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "features/jobs/blocs/job_add_bloc/add_job_bloc.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

struct AddJobBloc::OpenRequest {
  JobToSign stored;  // as stored, with its id
  frame::StreamSubscription subscription;
  // Set by the listener at the request's first answer: later messages of the same
  // request (the deletion that withdrawing causes) are not read as answers.
  std::shared_ptr<std::atomic<bool>> answered = std::make_shared<std::atomic<bool>>(false);
  // A signature request: the save that goes on when the pad answers. The job is the one
  // the editor built, pictures still to upload included; the pad's copy is never used.
  Job job;
  SignatureType type = SignatureType::jobCreated;
  std::optional<Customer> customer;
  Store store;
  std::string userName;
  bool overrideLoaner = false;
};

struct AddJobBloc::Requests {
  std::mutex mutex;
  std::optional<OpenRequest> signature;
  std::optional<OpenRequest> code;

  std::optional<OpenRequest> take(std::optional<OpenRequest> Requests::*slot) {
    std::lock_guard lock(mutex);
    std::optional<OpenRequest> out = std::move(this->*slot);
    (this->*slot).reset();
    return out;
  }
  // The open request of the slot when it has the id (any open one for an empty id).
  std::optional<OpenRequest> takeIf(std::optional<OpenRequest> Requests::*slot,
                                    const std::string& id) {
    std::lock_guard lock(mutex);
    if (!(this->*slot) || (!id.empty() && (this->*slot)->stored.id != id)) return std::nullopt;
    std::optional<OpenRequest> out = std::move(this->*slot);
    (this->*slot).reset();
    return out;
  }
  void endSubscriptions() {
    frame::StreamSubscription a, b;
    {
      std::lock_guard lock(mutex);
      if (signature) a = signature->subscription;
      if (code) b = code->subscription;
    }
    a.cancel();  // outside the lock: cancelling waits for a running listener
    b.cancel();
  }
};

}  // namespace korvanto
