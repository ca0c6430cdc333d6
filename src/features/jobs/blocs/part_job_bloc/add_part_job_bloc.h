#pragma once
// The used-parts dialog's container: looks pieces up by id, short code or product,
// keeps them in the order added, checks that each fits the job's device, and searches
// products. It writes nothing: the list reaches the job through the editor's save.
#include <memory>
#include <optional>
#include <string>

#include "features/jobs/blocs/part_job_bloc/add_part_job_event.h"
#include "features/jobs/blocs/part_job_bloc/add_part_job_state.h"
#include "packages/part_repository/part_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

class AddPartJobBloc : public Bloc<AddPartJobEvent, AddPartJobState> {
 public:
  AddPartJobBloc(std::optional<std::string> jobDeviceId,
                 std::shared_ptr<PartRepository> partRepository, BlocOptions options = {});
  ~AddPartJobBloc() override;

 protected:
  void onEvent(const AddPartJobEvent& event) override;

 private:
  void loadInitial(const LoadInitialParts& e);
  void query(const QueryParts& e);
  void addByEnteredId(const AddPartByEnteredId& e);
  void addBySearchedPart(const AddPartBySearchedPart& e);
  void remove(const IndividualPart& piece);
  void removeLast();
  void emitLoading();
  // Step A: appends the piece (or keeps its place) and runs the device check.
  void addFound(const IndividualPart& piece, const Part& product);
  void fail(const char* logLine, const char* message, const std::exception& e);

  std::shared_ptr<PartRepository> parts_;
};

}  // namespace korvanto
