// Each column is built backwards: position p's entry is p itself when its
// value reaches the column's, else the entry of p + 1.
#include "search/kernels/next_at_least.h"

#include <algorithm>

namespace vdz {

NextAtLeast::NextAtLeast(std::span<const u8> values)
    : distinct_(values.begin(), values.end()), size_(static_cast<u32>(values.size())) {
    std::sort(distinct_.begin(), distinct_.end());
    distinct_.erase(std::unique(distinct_.begin(), distinct_.end()), distinct_.end());
    next_.assign(distinct_.size(), std::vector<u32>(values.size() + 1, size_));
    for (usize k = 0; k < distinct_.size(); ++k)
        for (usize p = values.size(); p-- > 0;)
            next_[k][p] = values[p] >= distinct_[k] ? static_cast<u32>(p) : next_[k][p + 1];
}

LeastWhereAtLeast::LeastWhereAtLeast(std::span<const u8> values, std::span<const u64> costs)
    : distinct_(values.begin(), values.end()) {
    std::sort(distinct_.begin(), distinct_.end());
    distinct_.erase(std::unique(distinct_.begin(), distinct_.end()), distinct_.end());
    least_.assign(distinct_.size(), std::vector<u64>(values.size() + 1, NONE));
    for (usize k = 0; k < distinct_.size(); ++k)
        for (usize p = values.size(); p-- > 0;)
            least_[k][p] =
                values[p] >= distinct_[k] ? std::min(costs[p], least_[k][p + 1]) : least_[k][p + 1];
}

}  // namespace vdz
