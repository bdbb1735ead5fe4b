// The two free cards' bound of a World Bloom deck of three placed cards,
// asked as the tiered search asks it, against every deck of small pools:
// asked to cut just below a deck's live score, within that deck's own total
// and attribute count, it must not, whether each pair of runs is bounded by
// its lists, pair by pair or card by card first, and whether its sides are
// read from the kept ones (which must answer as the lists do) or too many
// pairs of runs hold pairs to keep them.
#include "search/bounds/world_bloom_pair_bound.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "brute_force_decks.h"
#include "search/bounds/last_card_bound.h"
#include "search/evaluation/deck_evaluator.h"

namespace vdz {
namespace {

// Copies of a few cards of every skill kind, of few bonus totals and
// attributes, so that runs of one total and attribute hold many cards and
// many pairs tie; the placed cards' skills resolve by the free cards' units.
CardPool world_bloom_pool(std::mt19937& rng, int round, SearchContext& context) {
    const u8 masks[] = {0x01, 0x02, 0x04, 0x21, 0x20};
    std::vector<test::TestCard> templates;
    for (u16 i = 0; i < 4; ++i)
        templates.push_back(test::every_skill_kind_card(rng, static_cast<u16>(100 + i), 9));
    std::vector<test::TestCard> cards;
    const usize count = 13 + rng() % 3;
    for (u16 i = 0; i < count; ++i) {
        test::TestCard c = templates[rng() % templates.size()];
        c.card_id = static_cast<u16>(200 + i);
        c.character = static_cast<u8>(1 + i % 11);
        c.units = masks[rng() % std::size(masks)];
        c.attr = static_cast<u8>(rng() % 2);
        c.base_x10 = static_cast<u16>(50 * (rng() % 2));
        c.limited_x10 = 0;
        cards.push_back(c);
    }
    std::stable_sort(cards.begin(), cards.end(),
                     [](const auto& a, const auto& b) { return a.base_x10 > b.base_x10; });
    context = test::random_default_context(rng);
    context.target = Target::BONUS;
    context.event_kind = 2;
    context.world_bloom = true;
    context.distinct_attr_bonus = {0, 0, 3, 6, 10, 15};
    const LiveType lives[] = {LiveType::SOLO, LiveType::MULTI, LiveType::CHEERFUL};
    context.live_type = lives[round % 3];
    return test::make_pool(cards, context);
}

TEST(WorldBloomPairBound, NoDeckCutBelowItsLiveScore) {
    std::mt19937 rng(29);
    for (int round = 0; round < 9; ++round) {
        SearchContext context;
        const CardPool pool = world_bloom_pool(rng, round, context);
        const SuffixTables suffix = build_suffix_tables(pool, context);
        const BoundModel m = make_bound_model(pool, context, suffix);
        const LastCardBound last(m);
        // Every pair of runs asked pair by pair, and card by card first; by
        // the lists, or by kept sides from the first question, keeping all
        // pairs of runs, one or none.
        constexpr usize ASKED = WorldBloomPairBound::PAIRS_ASKED;
        const WorldBloomPairBound by_pairs(m, ASKED, SIZE_MAX);
        const WorldBloomPairBound by_cards(m, 0);
        const WorldBloomPairBound by_sides(m, ASKED, 0);
        const WorldBloomPairBound keeps_one(m, ASKED, 0, 1);
        const WorldBloomPairBound keeps_none(m, ASKED, 0, 0);
        const WorldBloomPairBound lists_keep_none(m, ASKED, SIZE_MAX, 0);
        const usize n = pool.count();
        const auto character = [&](usize i) { return pool.character_id(static_cast<u16>(i)); };
        usize asked = 0;
        for (usize a = 0; a < n; ++a)
            for (usize b = a + 1; b < n; ++b)
                for (usize c = b + 1; c < n; ++c) {
                    DeckSlots deck{static_cast<u16>(a), static_cast<u16>(b), static_cast<u16>(c)};
                    const u32 used =
                        (1u << character(a)) | (1u << character(b)) | (1u << character(c));
                    if (std::popcount(used) != 3 || !by_pairs.covers(c + 1)) continue;
                    PartialSums placed;
                    for (usize s = 0; s < 3; ++s)
                        placed = child_sums(m, placed, deck[s]);
                    const PartialSums ceiled = with_skill_ceilings(m, placed, deck, 3, 2);
                    const u64 unit = last.placed_unit_power(placed, deck, 3);
                    for (usize x = c + 1; x < n; ++x)
                        for (usize y = x + 1; y < n; ++y) {
                            if (((used >> character(x)) & 1u) || ((used >> character(y)) & 1u) ||
                                character(x) == character(y))
                                continue;
                            deck[3] = static_cast<u16>(x);
                            deck[4] = static_cast<u16>(y);
                            const auto key = evaluate_deck_key(pool, context, deck);
                            if (!key || static_cast<u32>(*key) == 0) continue;
                            const u32 live = static_cast<u32>(*key);
                            const i64 total = i64{pool.event_bonus(deck[3]).total_x10()} +
                                              pool.event_bonus(deck[4]).total_x10();
                            u32 attrs = placed.attr_mask;
                            for (usize s = 3; s < 5; ++s)
                                attrs |= 1u << (pool.attr(deck[s]) & 7u);
                            const u8 new_attrs = static_cast<u8>(
                                1u << (std::popcount(attrs) - std::popcount(placed.attr_mask)));
                            const auto ask = [&](const WorldBloomPairBound& bound) {
                                return bound.bound(ceiled, unit, c + 1, used, total, total,
                                                   new_attrs, m.bonus_extra, live - 1, &deck);
                            };
                            for (const WorldBloomPairBound* bound :
                                 {&by_pairs, &by_cards, &by_sides, &keeps_one, &keeps_none,
                                  &lists_keep_none}) {
                                const std::optional<u64> got = ask(*bound);
                                ASSERT_TRUE(got && static_cast<u32>(*got) >= live)
                                    << "round " << round << " deck " << a << " " << b << " " << c
                                    << " " << x << " " << y;
                            }
                            ASSERT_EQ(ask(by_sides), ask(by_pairs));
                            ++asked;
                        }
                }
        EXPECT_GT(asked, 0u) << "round " << round;
    }
}

}  // namespace
}  // namespace vdz
