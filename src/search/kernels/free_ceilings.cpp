// Why the split sums hold. A completion's open cards are some plain ones
// and k reading ones, each family one per character; the plain ones sum at
// most the family's best r - k, the reading ones at most the family's best k
// less k x drop, since each lies at least `drop` below its ceiling. Taking
// the largest over k bounds every completion; a k beyond the reading
// family's characters has no completion. The least powers split the same
// way. Where nothing drops, the whole list's own sums serve, which a
// character in both families cannot loosen.
#include "search/kernels/free_ceilings.h"

#include <algorithm>

namespace vdz {

FreeCeilings::FreeCeilings(const CardPool& pool, std::span<const u16> free_cards,
                           const SkillCeilings& ceilings, bool one_per_character)
    : pool_(pool), one_per_character_(one_per_character) {
    for (usize k = 0; k < families_.size(); ++k) {
        Family& f = families_[k];
        f.first.assign(free_cards.size() + 1, 0);
        for (usize j = 0; j < free_cards.size(); ++j) {
            f.first[j] = static_cast<u32>(f.cards.size());
            const u16 card = free_cards[j];
            const bool reads = ceilings.reads_others(card);
            if (k == PLAIN && reads) continue;
            if (k == READING && !reads) continue;
            f.cards.push_back(card);
            f.ceilings.push_back(ceilings.of(card));
        }
        f.first.back() = static_cast<u32>(f.cards.size());
        std::vector<u64> values(f.ceilings.begin(), f.ceilings.end());
        f.best.emplace(pool, f.cards, values, false, one_per_character);
        f.levels = f.ceilings;
        std::sort(f.levels.begin(), f.levels.end());
        f.levels.erase(std::unique(f.levels.begin(), f.levels.end()), f.levels.end());
        for (usize t = 0; t < f.level_of.size(); ++t)
            f.level_of[t] = static_cast<u16>(std::lower_bound(f.levels.begin(), f.levels.end(), t) -
                                             f.levels.begin());
    }
}

u64 FreeCeilings::best_sum(usize from, usize r, u64 drop) const {
    const Family& all = families_[ALL];
    if (drop == 0 || r == 0) return all.best->at(all.first[from], r);
    const Family& plain = families_[PLAIN];
    const Family& reading = families_[READING];
    const usize p = plain.first[from], q = reading.first[from];
    u64 best = 0;
    for (usize k = 0; k <= r && k <= reading.best->held(q); ++k) {
        const u64 lowered = reading.best->at(q, k) - std::min(reading.best->at(q, k), k * drop);
        best = std::max(best, plain.best->at(p, r - k) + lowered);
    }
    return best;
}

const TopSums* FreeCeilings::reaching(Family& f, u64 t, DeckShapeLeft shape) {
    // Ceilings are bytes: no member reaches beyond 255.
    if (t >= f.level_of.size() || f.level_of[t] == f.levels.size()) return nullptr;
    const usize l = f.level_of[t];
    if (f.least.empty()) f.least.resize(512 * f.levels.size());
    auto& sums = f.least[shape.code() * f.levels.size() + l];
    if (!sums) {
        // Members below the level are out of reach: a sum needing one is
        // beyond any deck's power.
        constexpr u64 OUT_OF_REACH = u64{1} << 40;
        std::vector<u64> powers;
        for (usize m = 0; m < f.cards.size(); ++m)
            powers.push_back(f.ceilings[m] >= f.levels[l]
                                 ? shape_power_bound(pool_, f.cards[m], shape, true)
                                 : OUT_OF_REACH);
        sums = std::make_unique<TopSums>(pool_, f.cards, powers, true, one_per_character_);
    }
    return sums.get();
}

u64 FreeCeilings::least_of(const Family& f, const TopSums* sums, usize from, usize i) {
    if (i == 0) return 0;
    if (sums == nullptr) return TopSums::NONE;
    return std::min(sums->at(f.first[from], i), TopSums::NONE);
}

u64 FreeCeilings::least_reaching(usize from, usize i, u64 t, u64 drop, DeckShapeLeft shape) {
    if (drop == 0) {
        Family& all = families_[ALL];
        return least_of(all, reaching(all, t, shape), from, i);
    }
    Family& plain = families_[PLAIN];
    Family& reading = families_[READING];
    const TopSums* plain_sums = reaching(plain, t, shape);
    const TopSums* reading_sums = reaching(reading, t + drop, shape);
    u64 least = TopSums::NONE;
    for (usize k = 0; k <= i; ++k) {
        const u64 sum =
            least_of(plain, plain_sums, from, i - k) + least_of(reading, reading_sums, from, k);
        least = std::min(least, std::min(sum, TopSums::NONE));
    }
    return least;
}

}  // namespace vdz
