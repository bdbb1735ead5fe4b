// Jumps along a list of small values: from a position, the first position at
// or after it whose value is at least a given one. A search that scans list
// positions in order and needs a value of at least some size there can leap
// over the positions that cannot have it instead of testing each.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "common/types.h"

namespace vdz {

// Built once per list; read only afterwards. The table holds one column per
// distinct value, so it suits lists whose values take few distinct sizes.
class NextAtLeast {
  public:
    explicit NextAtLeast(std::span<const u8> values);

    // The first position p >= `from` whose value v has `reaches(v)`, for a
    // `reaches` that holds for every value above one it holds for; the
    // list's length when there is none. `from` may be the length.
    template <class Reaches>
    u32 first_reaching(usize from, Reaches&& reaches) const;

  private:
    std::vector<u8> distinct_;            // ascending
    std::vector<std::vector<u32>> next_;  // [k][p]: first q >= p of value >= distinct_[k]
    u32 size_ = 0;
};

// ---------------------------------------------------------------------------

template <class Reaches>
u32 NextAtLeast::first_reaching(usize from, Reaches&& reaches) const {
    usize low = 0, high = distinct_.size();
    while (low < high) {
        const usize mid = (low + high) / 2;
        if (reaches(distinct_[mid])) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low == distinct_.size() ? size_ : next_[low][from];
}

// Along the same kind of list, the least of a second value over the
// positions at or after a given one whose small value is at least a given
// one: what the cheapest card reaching a size costs from a position on.
class LeastWhereAtLeast {
  public:
    static constexpr u64 NONE = ~u64{0};  // no position reaches the size

    LeastWhereAtLeast(std::span<const u8> values, std::span<const u64> costs);

    // The least cost over positions p >= `from` whose value is at least
    // `at_least`; NONE when there is none. `from` may be the length.
    u64 least(usize from, u64 at_least) const {
        const auto k = std::lower_bound(distinct_.begin(), distinct_.end(), at_least);
        return k == distinct_.end() ? NONE
                                    : least_[static_cast<usize>(k - distinct_.begin())][from];
    }

  private:
    std::vector<u64> distinct_;            // ascending
    std::vector<std::vector<u64>> least_;  // [k][p]: over q >= p of value >= distinct_[k]
};

}  // namespace vdz
