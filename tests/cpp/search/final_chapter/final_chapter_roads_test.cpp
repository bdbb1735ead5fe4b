// The final chapter on every road the search entry takes: each target and
// live type, with and without a leader's character, lists the best decks
// over every leader, card set and order of the other four, each in an order
// that gives the key it is listed with. The oracle values every card set
// under each of its cards as leader, in every order of the rest.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "brute_force_decks.h"
#include "search/final_chapter/final_chapter.h"
#include "search/final_chapter/final_chapter_fixture.h"
#include "search/search_entry.h"

namespace vdz {
namespace {

// Every allowed deck's card set at its best key, best first; a deck is
// allowed when its cards are distinct (and of distinct characters off the
// challenge lives), it holds the fixed cards and characters, and its leader
// is of the character the final chapter names, when it names one.
std::vector<std::pair<u64, CardSetKey>> oracle(const CardPool& pool, const SearchContext& context) {
    const std::optional<u8> leader_character = final_leader_character(pool, context);
    const auto ids = pool_card_ids(pool);
    std::map<CardSetKey, u64> best;
    const u16 n = pool.count();
    const auto allowed = [&](const DeckSlots& d) {
        std::set<u16> cards;
        std::set<u8> characters;
        for (const u16 c : d) {
            cards.insert(pool.card_id(c));
            characters.insert(pool.character_id(c));
        }
        if (cards.size() != 5) return false;
        if (!is_challenge(context.live_type) && characters.size() != 5) return false;
        for (const u16 id : context.fixed_cards)
            if (!cards.count(id)) return false;
        for (const u8 ch : context.fixed_characters)
            if (!characters.count(ch)) return false;
        return true;
    };
    for (u16 a = 0; a < n; ++a)
        for (u16 b = a + 1; b < n; ++b)
            for (u16 c = b + 1; c < n; ++c)
                for (u16 d = c + 1; d < n; ++d)
                    for (u16 e = d + 1; e < n; ++e) {
                        const DeckSlots five = {a, b, c, d, e};
                        if (!allowed(five)) continue;
                        for (usize lead = 0; lead < 5; ++lead) {
                            if (leader_character &&
                                pool.character_id(five[lead]) != *leader_character)
                                continue;
                            DeckSlots deck;
                            deck[0] = five[lead];
                            usize k = 1;
                            for (usize s = 0; s < 5; ++s)
                                if (s != lead) deck[k++] = five[s];
                            const auto key = test::best_order_key(pool, context, deck);
                            if (!key) continue;
                            const CardSetKey set = card_set_key(ids, deck);
                            best[set] = std::max(best[set], *key);
                        }
                    }
    std::vector<std::pair<u64, CardSetKey>> out;
    for (const auto& [set, key] : best)
        out.emplace_back(key, set);
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    return out;
}

struct Road {
    Target target;
    LiveType live;
    bool minimize = false;
};

std::string name_of(const Road& r) {
    const char* targets[] = {"score", "power", "skill", "bonus", "mysekai"};
    const char* lives[] = {"solo",      "auto",           "multi",  "cheerful",
                           "challenge", "challenge_auto", "mysekai"};
    return std::string(targets[static_cast<usize>(r.target)]) + " on " +
           lives[static_cast<usize>(r.live)] + (r.minimize ? ", minimised" : "");
}

std::vector<Road> every_road() {
    std::vector<Road> roads;
    for (const Target t :
         {Target::SCORE, Target::POWER, Target::SKILL, Target::BONUS, Target::MYSEKAI})
        for (const LiveType l :
             {LiveType::SOLO, LiveType::AUTO, LiveType::MULTI, LiveType::CHEERFUL,
              LiveType::CHALLENGE, LiveType::CHALLENGE_AUTO, LiveType::MYSEKAI})
            roads.push_back({t, l});
    // The weakest decks first: any card may lead them as well.
    roads.push_back({Target::POWER, LiveType::SOLO, true});
    roads.push_back({Target::POWER, LiveType::MULTI, true});
    return roads;
}

// A random final-chapter request on `road`: a pool of a few cards of six
// characters (of two on the challenge lives, whose decks repeat
// characters), some limited places, now and then World Bloom support, a
// leader's character or a fixed card.
test::FinalPool random_request(const Road& road, std::mt19937& rng) {
    const bool challenge = is_challenge(road.live);
    const test::FinalSetup setup{
        "",
        road.target,
        road.live,
        rng() % 2 ? SkillOrderChooseStrategy::BEST : SkillOrderChooseStrategy::AVERAGE,
        1 + rng() % 5,
        rng() % 2 == 0,
        true};
    std::vector<usize> per_character;
    for (usize c = 0; c < (challenge ? 2u : 6u); ++c)
        per_character.push_back(challenge ? 3 + rng() % 3 : 1 + rng() % 3);
    SearchContext fresh = test::final_context(setup, rng, per_character.size());
    std::vector<test::TestCard> cards = test::random_final_cards(rng, per_character);
    // Sharing a unit or the attribute adds power, as in the game: the power
    // target's fast path relies on it.
    for (test::TestCard& c : cards) {
        const u32 base = 20000 + static_cast<u32>(rng() % 15000);
        const u32 unit = static_cast<u32>(rng() % 3000), attr = static_cast<u32>(rng() % 3000);
        for (usize k = 0; k < 8; ++k)
            c.unit_values[k] = base + (k & 2 ? unit : 0) + (k & 1 ? attr : 0);
        c.power = *std::max_element(c.unit_values.begin(), c.unit_values.end());
    }
    CardPool pool = test::make_pool(cards, fresh);
    test::FinalPool request{std::move(fresh), std::move(pool)};
    SearchContext& context = request.context;
    context.dominance_pruning = !challenge;
    context.minimize = road.minimize;
    context.best_skill_as_leader = rng() % 2;
    switch (rng() % 4) {
        case 0:
            context.designated_character = static_cast<u8>(1 + rng() % per_character.size());
            break;
        case 1:
            context.fixed_cards = {
                request.pool.card_id(static_cast<u16>(rng() % request.pool.count()))};
            break;
        default:
            break;
    }
    return request;
}

TEST(FinalChapterRoads, EveryTargetAndLiveTypeListsTheBestDecksInTheirBestOrder) {
    std::mt19937 rng(29);
    for (const Road& road : every_road()) {
        for (int round = 0; round < 6; ++round) {
            auto [context, pool] = random_request(road, rng);
            SCOPED_TRACE(testing::Message()
                         << name_of(road) << ", round " << round << ", limited places "
                         << context.limited_bonus_count << ", leader's character "
                         << int(context.designated_character.value_or(0)) << ", fixed card "
                         << (context.fixed_cards.empty() ? 0 : context.fixed_cards[0]));
            const u64 limit = round % 2 ? 1 : 4;
            const auto found = search_recommend(pool, context, limit, 0, steady_search_clock());
            ASSERT_TRUE(found.ok());
            auto ranked = oracle(pool, context);
            if (context.minimize)
                std::stable_sort(ranked.begin(), ranked.end(),
                                 [](const auto& x, const auto& y) { return x.first < y.first; });
            const auto& decks = found.value().decks;
            ASSERT_EQ(decks.size(), std::min<usize>(limit, ranked.size()));
            std::set<std::pair<u64, CardSetKey>> keyed(ranked.begin(), ranked.end());
            const std::optional<u8> leader = final_leader_character(pool, context);
            for (usize i = 0; i < decks.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "deck " << i);
                EXPECT_EQ(decks[i].score, ranked[i].first);
                EXPECT_TRUE(keyed.count(
                    {decks[i].score, card_set_key(pool_card_ids(pool), decks[i].slots)}));
                // Listed in an order that gives its key, led as asked.
                EXPECT_EQ(evaluate_deck_key(pool, context, decks[i].slots), decks[i].score);
                if (leader) {
                    EXPECT_EQ(pool.character_id(decks[i].slots[0]), *leader);
                }
            }
        }
    }
}

}  // namespace
}  // namespace vdz
