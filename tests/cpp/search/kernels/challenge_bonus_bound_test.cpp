#include "search/kernels/challenge_bonus_bound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

#include "test_pool.h"

namespace vdz {
namespace {

using test::plain_card;
using test::TestCard;

// Random candidate lists of few card ids (a card's variants share its id)
// and few bonus and attribute values, on World Bloom events or not.
std::vector<TestCard> random_cards(std::mt19937& rng) {
    std::vector<TestCard> cards;
    const usize n = 1 + rng() % 12;
    for (usize i = 0; i < n; ++i) {
        TestCard c =
            plain_card(static_cast<u16>(1 + rng() % 6), 1, 1000, 100, static_cast<u8>(rng() % 5));
        c.base_x10 = static_cast<u16>(250 * (rng() % 3));
        cards.push_back(c);
    }
    return cards;
}

SearchContext bonus_context(bool world_bloom) {
    SearchContext context;
    context.world_bloom = world_bloom;
    context.distinct_attr_bonus = {0, 1, 3, 6, 10, 15};
    return context;
}

struct RandomList {
    SearchContext context;
    CardPool pool;
    std::vector<u16> candidates;
    std::vector<u32> bonus_e3;

    RandomList(std::mt19937& rng, bool world_bloom)
        : context(bonus_context(world_bloom)), pool(test::make_pool(random_cards(rng), context)) {
        for (u16 i = 0; i < pool.count(); ++i)
            candidates.push_back(i);
        std::shuffle(candidates.begin(), candidates.end(), rng);
        bonus_e3 = card_bonus_bounds_e3(pool, context);
    }
};

// Every choice of r cards from position s on, with the attributes a deck
// already holds, ends with at most the table's bonus, and the best one with
// exactly it: the bound is the largest over the choices it covers.
TEST(BonusAttrSums, IsTheBestChoiceOfCardsAndTheirAttributes) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const RandomList l(rng, round % 4 != 0);
        const BonusAttrSums sums(l.pool, l.context, l.candidates, l.bonus_e3);
        const usize n = l.candidates.size();
        SCOPED_TRACE(testing::Message() << "round " << round);
        u8 all = 0;
        for (const u16 c : l.candidates)
            all |= sums.bit(l.pool.attr(c));
        for (usize s = 0; s <= n; ++s) {
            for (u32 held = 0; held <= all; ++held) {
                if ((held & ~u32{all}) != 0) continue;
                std::array<u32, 6> best{};
                for (u32 chosen = 0; chosen < (1u << (n - s)); ++chosen) {
                    const usize r = static_cast<usize>(std::popcount(chosen));
                    if (r > 5) continue;
                    u32 bonus = 0, attrs = held;
                    for (usize k = 0; k < n - s; ++k) {
                        if (!(chosen >> k & 1u)) continue;
                        bonus += l.bonus_e3[l.candidates[s + k]];
                        attrs |= sums.bit(l.pool.attr(l.candidates[s + k]));
                    }
                    if (l.context.world_bloom)
                        bonus += 1000u * l.context.distinct_attr_bonus[std::clamp<u32>(
                                             static_cast<u32>(std::popcount(attrs)), 1, 5)];
                    best[r] = std::max(best[r], bonus);
                }
                for (usize r = 0; r <= std::min<usize>(5, n - s); ++r)
                    EXPECT_EQ(sums.at(s, r, static_cast<u8>(held)), best[r])
                        << "s " << s << " r " << r << " held " << held;
            }
        }
    }
}

// The largest bound of a card whose id is none of the placed ones bounds
// every such card, and meets the largest where one id is left out; the
// leap lands on the first card that reaches the floor.
TEST(LaterBonuses, LeaveOutThePlacedCardIdsAndLeapToTheFloor) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        const RandomList l(rng, false);
        const LaterBonuses later = later_bonuses(l.pool, l.candidates, l.bonus_e3);
        const usize n = l.candidates.size();
        SCOPED_TRACE(testing::Message() << "round " << round);
        for (usize s = 0; s <= n; ++s) {
            for (u16 a = 0; a <= 6; ++a) {
                const u16 b = static_cast<u16>(rng() % 7);
                u32 besides_a = 0, besides_both = 0;
                for (usize k = s; k < n; ++k) {
                    const u16 id = l.pool.card_id(l.candidates[k]);
                    if (id != a) besides_a = std::max(besides_a, l.bonus_e3[l.candidates[k]]);
                    if (id != a && id != b)
                        besides_both = std::max(besides_both, l.bonus_e3[l.candidates[k]]);
                }
                const std::array<u16, 1> one{a};
                const std::array<u16, 2> two{a, b};
                EXPECT_EQ(later.largest_besides(s, one), besides_a);
                EXPECT_GE(later.largest_besides(s, two), besides_both);
            }
            for (const u32 floor : {0u, 1u, 25'000u, 50'000u, 50'001u}) {
                usize first = s;
                while (first < n && l.bonus_e3[l.candidates[first]] < floor)
                    ++first;
                EXPECT_EQ(later.first_reaching(s, floor), first) << "s " << s;
            }
        }
    }
}

}  // namespace
}  // namespace vdz
