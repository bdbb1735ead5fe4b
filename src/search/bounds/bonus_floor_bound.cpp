// Why the bound holds. Every completion's free cards have a weakest free
// bonus w (`free_card_bonus_x10`), which puts it in exactly one class: the
// first whose floor w reaches. All its free cards then have at least that
// floor, so the class's tables, which hold those cards alone, bound their
// power, skill values and bonuses as the search's own tables bound any
// later cards' (see dfs_bounds.cpp); and its weakest card has at most the
// class's cap, the others together at most the class's best sums of one
// card fewer. The event points key packs the points of a live score and a
// bonus over that live score, and grows with both: a bound of the live score
// of every completion and of the bonus of the class's completions bounds
// their keys too, and so does the key of the class's own position bound.
// The largest over the classes bounds every completion.
#include "search/bounds/bonus_floor_bound.h"

#include <algorithm>
#include <functional>

#include "common/check.h"
#include "search/bounds/event_points_bound.h"

namespace vdz {
namespace {

// Classes beyond these cost more keys per bound than they cut.
constexpr usize MAX_CLASSES = 8;

u64 points_key(const SuffixTables& t, u32 score, u64 bonus) {
    return (event_points_bound(t, score, bonus) << 32) | score;
}

}  // namespace

BonusFloors build_bonus_floors(const CardPool& pool, const SearchContext& context,
                               const SuffixTables& all) {
    BonusFloors out;
    out.all = &all;
    if (context.target != Target::SCORE || context.event_kind == NO_EVENT_KIND ||
        context.final_chapter) {
        return out;
    }
    std::vector<u16> values(all.free_bonus_x10.begin(), all.free_bonus_x10.begin() + pool.count());
    std::sort(values.begin(), values.end(), std::greater<u16>());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    if (values.size() < 2) return out;
    // The largest values a class each, the last class every card.
    const usize classes = std::min(values.size(), MAX_CLASSES);
    for (usize k = 0; k < classes; ++k) {
        const bool last = k + 1 == classes;
        out.floor_x10.push_back(last ? values.back() : values[k]);
        out.weakest_cap.push_back(ceil_percent(values[k]));
        if (!last) out.tables.push_back(build_suffix_tables(pool, context, values[k]));
    }
    return out;
}

u64 bonus_floor_bound(const BoundModel& m, const BonusFloors& floors, const PartialSums& sums,
                      usize row, usize columns, u64 bonus_extra, u64 worst, u32 score) {
    VDZ_ASSERT(columns >= 1 && columns <= 5 && floors.count() != 0);
    const SuffixTables& all = *floors.all;
    const u64 placed = u64{sums.bonus_sum} + bonus_extra;
    u64 best = 0;
    for (usize k = 0; k < floors.count(); ++k) {
        // The classes from here on have weakest cards of at most this cap,
        // and their other cards at most the best of any: where the live
        // score bound of them all cannot lift that bonus above `worst`,
        // none of them can.
        const u64 cap = placed + all.bonus_total_sums[row][columns - 1] + floors.weakest_cap[k];
        const u64 rest = points_key(all, score, cap);
        if (rest <= worst) return std::max(best, rest);
        const SuffixTables& t = floors.of(k);
        const u64 bonus =
            placed + std::min<u64>(t.bonus_total_sums[row][columns],
                                   t.bonus_total_sums[row][columns - 1] + floors.weakest_cap[k]);
        u64 key = points_key(all, score, bonus);
        if (key > worst) key = std::min(key, position_bound_of(m, t, sums, row, columns, bonus));
        best = std::max(best, key);
        if (best > worst) return best;
    }
    return best;
}

}  // namespace vdz
