// Where slot 0 leads and decks keep pool order, a deck's earliest card leads
// it: a card that beats another in every property may stand before or after
// it in the pool, and in its place take the lead from a card of more skill
// or give it up. The search passes such cards over where their dominators
// serve under the same leader, and re-admission brings their decks back;
// the brute force over every deck is the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "brute_force_decks.h"
#include "search/pruning/dominance.h"
#include "search/search_entry.h"

namespace vdz {
namespace {

using test::TestCard;

// A copy of `card` under a new id whose power, skill and bonus are each the
// same or lower, so that `card` dominates it; now and then an exact copy.
TestCard weaker_copy(std::mt19937& rng, const TestCard& card, u16 card_id) {
    TestCard c = card;
    c.card_id = card_id;
    if (rng() % 3 == 0) return c;
    if (rng() % 2) {
        if (c.skill.has_ref) {
            c.skill_secondary = static_cast<u8>(c.skill_secondary / 2);
        } else {
            c.skill_value = static_cast<u8>(c.skill_value / 3);
            c.skill.plain_value = c.skill_value;
        }
    }
    if (rng() % 2) c.base_x10 = static_cast<u16>(c.base_x10 / 2);
    if (rng() % 2) {
        const u32 less = static_cast<u32>(rng() % 5000);
        for (u32& value : c.unit_values)
            value -= std::min(value, less);
        c.power = *std::max_element(c.unit_values.begin(), c.unit_values.end());
    }
    return c;
}

// A few cards per character, the weaker ones anywhere in the pool: before
// their dominator, after it, with other characters' cards between them.
std::vector<TestCard> interleaved_cards(std::mt19937& rng) {
    std::vector<TestCard> cards;
    u16 id = 100;
    for (u8 character = 1, n = static_cast<u8>(6 + rng() % 3); character <= n; ++character) {
        TestCard card = test::random_card(rng, id++);
        card.character = character;
        // Skill values of a few levels, so that decks tie.
        if (!card.skill.has_ref) {
            card.skill_value = static_cast<u8>(40 * (1 + rng() % 3));
            card.skill.plain_value = card.skill_value;
        }
        cards.push_back(card);
        // Some copies keep the card's id: its skill variants, one of which
        // may beat the other or neither.
        for (usize k = 0, copies = rng() % 4; k < copies; ++k) {
            const bool variant = rng() % 3 == 0;
            TestCard copy = weaker_copy(rng, card, variant ? card.card_id : id++);
            if (variant && !copy.skill.has_ref && rng() % 2) {
                copy.skill_value = static_cast<u8>(copy.skill_value + 30);
                copy.skill.plain_value = copy.skill_value;
            }
            cards.push_back(copy);
        }
    }
    std::shuffle(cards.begin(), cards.end(), rng);
    return cards;
}

TEST(EarliestCardLeads, DecksOfDominatedCardsEqualBruteForce) {
    std::mt19937 rng(57);
    const u64 limits[] = {2, 3, 4, 6, 8};
    usize dominated_rounds = 0;
    for (int round = 0; round < 1200; ++round) {
        const std::vector<TestCard> cards = interleaved_cards(rng);
        SearchContext context = test::random_default_context(rng);
        context.best_skill_as_leader = false;
        context.skill_reference_choose_strategy =
            static_cast<SkillReferenceChooseStrategy>(rng() % 3);
        if (rng() % 4 == 0) test::add_world_bloom_support(rng, cards, context);
        const CardPool pool = test::make_pool(cards, context);
        const u64 limit = limits[round % 5];
        const auto found = search_recommend(pool, context, limit, 0, steady_search_clock());
        ASSERT_TRUE(found.ok()) << found.error().message;
        ASSERT_TRUE(test::same_ranking(pool, found.value().decks,
                                       test::all_decks_ranked(pool, context), limit))
            << "round " << round;
        const PruneOutcome outcome = prune_dominated_cards(pool, context, nullptr);
        dominated_rounds += std::count(outcome.keep.begin(), outcome.keep.end(), u8{0}) != 0;
    }
    EXPECT_GT(dominated_rounds, 150u);
}

// In pool order: A, B, A' (A's weaker copy under another id), B' (B's
// skill variant: same id, same values), three more characters and W, of
// less power than A'. A' never leads (A stands before it), and B' never
// follows A (B does); so the search finds {A, B, ...} and next the decks
// with W, which are worse than {A', B', ...}, led by A' as strong as A.
// That deck comes back only from {A, B, ...} with B' in B's place, widened
// further with A' in A's, although B' is B's copy: B leads {B, A', ...}.
TEST(EarliestCardLeads, ACopyWhoseDeckGivesUpTheLeadIsWidenedFurther) {
    const std::vector<TestCard> cards = {
        test::plain_card(100, 1, 20000, 120), test::plain_card(200, 2, 20000, 10),
        test::plain_card(101, 1, 19900, 120), test::plain_card(200, 2, 20000, 10),
        test::plain_card(300, 3, 20000, 10),  test::plain_card(400, 4, 20000, 10),
        test::plain_card(500, 5, 20000, 10),  test::plain_card(600, 6, 19000, 10)};
    SearchContext context;
    context.live_type = LiveType::CHEERFUL;
    context.best_skill_as_leader = false;
    context.music_skill_scores[1] = {8, 16, 24, 32, 40, 48};
    const CardPool pool = test::make_pool(cards, context);
    const auto found = search_recommend(pool, context, 2, 0, steady_search_clock());
    ASSERT_TRUE(found.ok()) << found.error().message;
    const auto ranked = test::all_decks_ranked(pool, context);
    ASSERT_GE(ranked.size(), 2u);
    EXPECT_EQ(card_set_key(pool_card_ids(pool), ranked[1].slots),
              card_set_key(pool_card_ids(pool), {2, 3, 4, 5, 6}));
    EXPECT_TRUE(test::same_ranking(pool, found.value().decks, ranked, 2));
}

}  // namespace
}  // namespace vdz
