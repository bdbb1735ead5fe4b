// The bound of what a deck adds to its cards' own event bonuses: per card,
// its leader bonus and the support of the list it selects; per number of
// attributes, the largest attribute bonus still reachable.
#include "search/kernels/extra_bonus.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vdz {
namespace {

// The `count` largest values of a support list, less the entries of card
// id `own` (the leader's, which the deck holds, so its support skips them),
// summed in thousandths and rounded up: no `count` of those entries sum to
// more. Beyond 2^40 thousandths every key that reads the bonus saturates, so
// the bound stops there and sums of it cannot wrap.
u64 support_bound_e3(const SupportDeckList& list, u16 own) {
    std::vector<double> values;
    for (const SupportEntry& e : list.entries)
        if (e.card_id != own) values.push_back(e.value);
    const usize n = std::min<usize>(values.size(), list.count);
    std::partial_sort(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), values.end(),
                      std::greater<>());
    double sum = 0.0;
    for (usize i = 0; i < n; ++i)
        sum += std::max(values[i], 0.0);
    constexpr u64 CAP = u64{1} << 40;
    const double thousandths = std::ceil(sum * 1000.0);
    return thousandths < static_cast<double>(CAP) ? static_cast<u64>(thousandths)
                                                  : CAP;  // NaN: the cap
}

}  // namespace

ExtraBonus extra_bonus(const CardPool& pool, const SearchContext& context) {
    ExtraBonus out;
    out.first_e3.assign(pool.count(), 0);
    for (u16 i = 0; i < pool.count(); ++i) {
        u64 first = 0;
        if (context.final_chapter) {
            const auto at = [i](const std::vector<u16>& v) -> u32 {
                return i < v.size() ? v[i] : 0;
            };
            first += 1000 * (at(context.leader_honor_bonus) + at(context.leader_limit_bonus));
        }
        if (context.world_bloom) {
            // The list `deck_support_list` gives a deck led by this card.
            const u8 character = pool.character_id(i);
            const auto& per_character = context.world_bloom_support.per_character;
            const bool own = context.final_chapter && character < per_character.size() &&
                             per_character[character].count != 0;
            first += support_bound_e3(
                own ? per_character[character] : context.world_bloom_support.general,
                pool.card_id(i));
        }
        out.first_e3[i] = first;
        out.open_first_e3 = std::max(out.open_first_e3, first);
    }
    if (context.world_bloom) {
        for (u32 k = 0; k <= 5; ++k)
            for (u32 r = 0; r <= 5; ++r)
                for (u32 d = std::max<u32>(k, 1); d <= std::min<u32>(k + r, 5); ++d)
                    out.attrs_e3[k][r] =
                        std::max<u32>(out.attrs_e3[k][r], 1000u * context.distinct_attr_bonus[d]);
    }
    return out;
}

}  // namespace vdz
