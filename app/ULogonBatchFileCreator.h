// The batch-file creator of a product with database sides: its options also
// carry the logon settings of both sides.
#pragma once

#include "UBatchFileCreator.h"

class TLogonBatchFileCreator : public TBatchFileCreator {
public:
  // TLogonBatchOptions with the application's source and destination logon
  // settings.
  std::unique_ptr<TBatchOptions> CreateOptions() override;
};
