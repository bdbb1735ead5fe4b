// The search of one list begun again from a floor, once its trial has run
// long, against the brute force: a floor set by the decks it knew and by a
// pass over each character's strongest cards, itself cut at the known
// decks' floor, must keep the decks the unseeded search keeps.
#include <gtest/gtest.h>

#include <random>

#include "brute_force_decks.h"
#include "search/dfs/dfs_search.h"
#include "search/dfs/tier_seeding.h"

namespace vdz {
namespace {

using test::TestCard;

SearchResult one_list(const CardPool& pool, const SearchContext& context, u64 limit,
                      std::vector<DeckEntry> seeds, const TierSeeding& seeding = {}) {
    const SuffixTables suffix = build_suffix_tables(pool, context);
    return dfs_search(pool, context, suffix, limit, 0, std::move(seeds), std::nullopt,
                      steady_search_clock(), seeding);
}

// Score, bonus and mysekai targets, now and then a World Bloom event or a
// specific skill order, half the rounds with cards listed twice (a second,
// weaker skill variant) so that two decks of one card set meet in the best;
// with seeds taken from the pool's decks or none, tied decks among them.
// The trial and the pass stop after a few steps, or the pass runs to its
// end, and a resumed run starts where its trial stopped.
TEST(ListSeeding, SeededListEqualsBruteForce) {
    std::mt19937 rng(83);
    u64 floors = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<TestCard> cards = test::random_cards(rng, 14 + rng() % 6);
        for (usize i = 0, n = cards.size(); round % 2 == 0 && i < n; i += 3) {
            TestCard variant = cards[i];
            variant.skill_value = static_cast<u8>(variant.skill_value / 2 + 1);
            variant.skill = {};
            variant.skill.plain_value = variant.skill_value;
            cards.push_back(variant);
        }
        SearchContext context = test::random_default_context(rng);
        if (round % 4 == 1) test::add_world_bloom_support(rng, cards, context);
        if (round % 5 == 2) test::random_skill_order(rng, context);
        const CardPool pool = test::make_pool(cards, context);
        const auto ranked = test::all_decks_ranked(pool, context);
        const u64 limit = 1 + rng() % 6;
        std::vector<DeckEntry> seeds;
        for (usize i = 0; round % 3 != 0 && i < 3 && !ranked.empty(); ++i)
            seeds.push_back(ranked[rng() % std::min<usize>(ranked.size(), 2 * limit + 2)]);
        const TierSeeding seeding{.trial_steps = 1 + rng() % 128,
                                  .seeding_steps = round % 3 ? 1 + rng() % 512 : ~u64{0},
                                  .min_pool = 6,
                                  .list_kept_part = 2 + rng() % 2};
        const SearchResult seeded = one_list(pool, context, limit, seeds, seeding);
        ASSERT_TRUE(test::same_ranking(pool, seeded.decks, ranked, limit)) << "round " << round;
        const SearchResult plain = one_list(pool, context, limit, seeds);
        ASSERT_EQ(plain.stats.tier_floors, 0u);
        floors += seeded.stats.tier_floors;
    }
    EXPECT_GT(floors, 10u);
}

// One list's floor counts card sets as the lists do, over every key: one
// below the whole key of the `limit`-th best set, a card listed twice
// (before and after training) one set. Fewer sets than the limit, or a
// last one keyed below 2, set none.
TEST(ListSeeding, FloorIsBelowTheLimitthBestCardSet) {
    SearchContext context;
    const CardPool pool = test::make_pool(test::seven_cards_first_listed_twice(), context);
    const auto deck = test::known_deck;
    const std::vector<DeckEntry> known = {
        deck(200, 700, {2, 3, 4, 5, 6}), deck(200, 900, {0, 2, 3, 4, 5}),
        deck(200, 800, {1, 2, 3, 4, 5}), deck(300, 0, {0, 2, 3, 4, 6})};
    const TierStart start = tier_start(pool, known, 3, false);
    EXPECT_TRUE(start.floors.empty());
    EXPECT_EQ(start.list_floor, (u64{200} << 32) | 699);
    EXPECT_EQ(start.reference, (DeckSlots{0, 2, 3, 4, 6}));
    EXPECT_EQ(tier_start(pool, known, 4, false).list_floor, 0u);
    EXPECT_EQ(tier_start(pool, {deck(0, 1, {2, 3, 4, 5, 6})}, 1, false).list_floor, 0u);
    EXPECT_EQ(tier_start(pool, {deck(0, 2, {2, 3, 4, 5, 6})}, 1, false).list_floor, 1u);
}

}  // namespace
}  // namespace vdz
