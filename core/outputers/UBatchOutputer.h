// Per-item output of a run over several items (a folder import).
#pragma once

#include <cstdint>
#include <string>

#include "UItemStatus.h"

// A stateless interface that takes the progress of a run item by item. An item is named before its
// description, records and status are reported, because an implementation such as
// TProgressBatchOutputer drops the previous item's description in SetItemName.
class TConvertSessionExecutor;

class TBatchOutputer {
public:
  virtual ~TBatchOutputer() = default;
  virtual void SetItemName(const std::string& name) = 0;
  virtual void SetItemStatus(TItemStatus status) = 0;
  virtual void SetItemRecords(int64_t n) = 0;
  virtual void SetItemDescription(const std::string& text) = 0;
  virtual void Start(TConvertSessionExecutor* executor) = 0;
  virtual void SetItemCount(int64_t n) = 0;
  virtual void SetTotalRecords(int64_t n) = 0;
  virtual void AddMessage(const std::string& text) = 0;
};
