#include "UItemStatus.h"

namespace {
struct TNamedStatus {
  TItemStatus Status;
  const char* Text;
};

constexpr TNamedStatus kStatuses[] = {
    {TItemStatus::Success, "Success"},
    {TItemStatus::Partly, "Partly"},
    {TItemStatus::Failed, "Failed"},
};
}  // namespace

std::string ItemStatusText(TItemStatus status) {
  for (const TNamedStatus& s : kStatuses)
    if (s.Status == status) return s.Text;
  return {};
}
