/*
 * Maps each item status to its display text through one table, so a new TItemStatus value needs a
 * row here.
 */
#include "UItemStatus.h"

#include "UNamedValues.h"

namespace {
constexpr TNamedValue<TItemStatus> kStatuses[] = {
    {TItemStatus::Success, "Success"},
    {TItemStatus::Partly, "Partly"},
    {TItemStatus::Failed, "Failed"},
};
}  // namespace

std::string ItemStatusText(TItemStatus status) { return NamedValueText(kStatuses, status); }
