/*
 * Tests the JSON the pool search writes: one deck object from write_deck_result, and the whole
 * answer from run_pool_search. Fixture builds a pool of cards with per-card records, player card
 * states and user data, and bundles them through sources(). Each test can change the context,
 * target or states before writing. A clock frozen in time makes every reported cost 0.0 ms. Whole
 * strings are compared where key order and number format matter; the JSON is parsed where only
 * deck order or counts do.
 */
#include "search/pool_search.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "json/value.h"
#include "test_pool.h"

namespace vdz {
namespace {

using test::plain_card;
using test::TestCard;

// A clock that never moves: every search takes 0 ms.
class StillClock final : public SearchClock {
  public:
    // Every call returns the same point, so the time between the search's start and end reads is
    // zero.
    TimePoint now() const override { return TimePoint(std::chrono::seconds(5)); }
};
// One instance serves every search in the file, passed to run_pool_search by reference.
const StillClock STILL;

// Five cards 11..15 of power 1000 (power parts 700 + 100 + 100 + 50 + 50 when
// all five share the unit and attribute) with skills 10..50, a challenge
// live with an event, and the player's states of four of the cards.
struct Fixture {
    SearchContext context;
    std::vector<PoolCardRecord> records;
    ResultCardStates states;
    UserData user;
    // Held apart from context.target, so tests that switch targets assign both at once.
    Target target = Target::SCORE;
    CardPool pool;  // built last, from the members above

    // The initializer runs make(), which writes to context, records, states and user. This works
    // only because those members are declared, and so constructed, before pool.
    explicit Fixture(usize cards = 5) : pool(make(cards)) {}

    CardPool make(usize n) {
        context.live_type = LiveType::CHALLENGE;
        context.dominance_pruning = false;
        context.event_kind = 0;
        std::vector<TestCard> cards;
        for (u16 i = 0; i < n; ++i) {
            // Card i gets id 11 + i, power 1000 and skill 10 x (i + 1), so card 15 has the top
            // skill of 50 and leads.
            cards.push_back(plain_card(11 + i, 1, 1000, static_cast<u8>(10 * (i + 1))));
            PoolCardRecord r;
            r.card_id = 11u + i;
            // Five power parts and their total of 1000: each card shows base_power 700 and
            // total_power 1000 in the output.
            r.units[0][3] = {700, 100, 100, 50, 50, 1000};
            // Shown per card: card 15 has master_rank 4 and skill_level 5.
            r.master_rank = i;
            r.skill_level = i + 1u;
            records.push_back(r);
        }
        // Gives card 11 the deck's event bonus: 125 / 10 = 12.5.
        cards[0].base_x10 = 125;
        // Written as skill_life_recovery 3, the whole part of 3.7.
        records[0].life_recovery = 3.7;
        records[1].after_training = true;
        // Card 13 has no player state, yet these flags make its default_image "special_training";
        // its level stays 0 and its episodes unread.
        records[2].image_override = true;
        records[2].special_image = true;
        // Two episodes set both episode1_read and episode2_read; one episode sets only
        // episode1_read.
        states[11] = card_state(11, 60, 2, "special_training", CanvasState::YES);
        states[12] = card_state(12, 50, 1, "original", CanvasState::UNSET);
        states[14] = card_state(14, 30, 0, "special_training", CanvasState::NO);
        states[15] = card_state(15, 40, 0, "original", CanvasState::UNSET);
        // Canvas bonus in the output: card 11 has it through YES and card 12 through this list
        // while UNSET. Card 14 lacks it because NO wins over the list.
        user.mysekai_canvases = {12, 14};
        // This count is the 37 in the "Cannot recommend any deck in 37 cards" message.
        user.user_cards.resize(37);
        return test::make_pool(cards, context);
    }

    static UserCard card_state(u32 id, u32 level, usize episodes, const char* image,
                               CanvasState canvas) {
        UserCard c;
        c.card_id = id;
        c.level = level;
        c.episodes.resize(episodes);
        c.default_image = image;
        c.canvas = canvas;
        return c;
    }

    // Built on each call, so a test's later changes to the members show up in the next write or
    // search.
    ResultSources sources() const { return {pool, context, records, states, user, target}; }

    // The deck object of slots 0..4, or "none".
    std::string deck_text(DeckSlots slots = {0, 1, 2, 3, 4}) const {
        std::string text;
        json::Writer out(text);
        // write_deck_result returns false when no deck passes the context's bounds; the text then
        // reads "none".
        return write_deck_result(out, slots, sources()) ? text : "none";
    }

    Result<std::string> search(u64 limit = 1, std::vector<i32> tiers = {}) const {
        return run_pool_search(sources(), tiers, limit, 0, STILL);
    }
};

TEST(DeckResult, WritesEveryFieldWithSortedKeysAndTypes) {
    // Leader: card 15 (skill 50); the others keep their slot order. Live score
    // 1.0 x 5000 x 4 = 20000, so 12000 + 120 x 1 event points.
    EXPECT_EQ(Fixture().deck_text(),
              R"({"area_item_bonus_power":500,"base_power":3500,"cards":[)"
              R"({"after_training":false,"base_power":700,"card_id":15,"default_image":"original",)"
              R"("episode1_read":false,"episode2_read":false,"event_bonus_rate":0.0,)"
              R"("has_canvas_bonus":false,"level":40,"master_rank":4,"skill_level":5,)"
              R"("skill_life_recovery":0,"skill_score_up":50,"total_power":1000},)"
              R"({"after_training":true,"base_power":700,"card_id":12,"default_image":"original",)"
              R"("episode1_read":true,"episode2_read":false,"event_bonus_rate":0.0,)"
              R"("has_canvas_bonus":true,"level":50,"master_rank":1,"skill_level":2,)"
              R"("skill_life_recovery":0,"skill_score_up":20,"total_power":1000},)"
              R"({"after_training":false,"base_power":700,"card_id":13,)"
              R"("default_image":"special_training","episode1_read":false,"episode2_read":false,)"
              R"("event_bonus_rate":0.0,"has_canvas_bonus":false,"level":0,"master_rank":2,)"
              R"("skill_level":3,"skill_life_recovery":0,"skill_score_up":30,"total_power":1000},)"
              R"({"after_training":false,"base_power":700,"card_id":14,)"
              R"("default_image":"special_training","episode1_read":false,"episode2_read":false,)"
              R"("event_bonus_rate":0.0,"has_canvas_bonus":false,"level":30,"master_rank":3,)"
              R"("skill_level":4,"skill_life_recovery":0,"skill_score_up":40,"total_power":1000},)"
              R"({"after_training":false,"base_power":700,"card_id":11,)"
              R"("default_image":"special_training","episode1_read":true,"episode2_read":true,)"
              R"("event_bonus_rate":12.5,"has_canvas_bonus":true,"level":60,"master_rank":0,)"
              R"("skill_level":1,"skill_life_recovery":3,"skill_score_up":10,"total_power":1000}],)"
              R"("character_bonus_power":500,"event_bonus_rate":12.5,"fixture_bonus_power":250,)"
              R"("gate_bonus_power":250,"honor_bonus_power":0,"live_score":20000,)"
              R"("multi_live_score_up":70.0,"mysekai_event_point":0,"score":12120,)"
              R"("support_deck_bonus_rate":0.0,"support_deck_cards":[],"total_power":5000})");
}

TEST(DeckResult, SupportCardsOnlyWhereTheEvaluatorAddsThem) {
    Fixture f;
    // Card 11 is in the deck and is skipped; the next two entries are taken.
    f.context.world_bloom_support.general = {{{11, 5.0}, {500, 2.5}, {501, 1.25}, {502, 1.0}}, 2};
    UserCard trained = Fixture::card_state(500, 60, 0, "special_training", CanvasState::UNSET);
    // The padded " Done " status still yields after_training true for card 500 below.
    trained.special_training_status = " Done ";
    trained.master_rank = 5;
    trained.skill_level = 4;
    f.states[500] = trained;

    // Without World Bloom the evaluator adds no support: none is shown.
    std::string text = f.deck_text();
    // The deck's own rate stays 12.5; support appears only in the support fields.
    EXPECT_NE(text.find(R"("event_bonus_rate":12.5,"fixture)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("support_deck_bonus_rate":0.0,"support_deck_cards":[])"),
              std::string::npos)
        << text;

    // World Bloom with event kind 2 is what makes the evaluator add support: 2.5 + 1.25 = 3.75
    // from the two entries after card 11.
    f.context.world_bloom = true;
    f.context.event_kind = 2;
    text = f.deck_text();
    // 12.5 + 3.75 added, 3.75 shown as support.
    EXPECT_NE(text.find(R"("event_bonus_rate":12.5,"fixture)"), std::string::npos) << text;
    EXPECT_NE(
        text.find(R"("support_deck_bonus_rate":3.75,"support_deck_cards":[)"
                  R"({"after_training":true,"bonus":2.5,"card_id":500,)"
                  R"("default_image":"special_training","level":60,"master_rank":5,)"
                  R"("skill_level":4},)"
                  R"({"after_training":false,"bonus":1.25,"card_id":501,)"
                  R"("default_image":"original","level":0,"master_rank":0,"skill_level":0}])"),
        std::string::npos)
        << text;
}

TEST(DeckResult, TargetAndLiveTypeSpecificFields) {
    Fixture f;
    f.context.live_type = LiveType::CHALLENGE_AUTO;
    // The auto challenge live keeps the same 12120 score as the plain challenge live.
    EXPECT_NE(f.deck_text().find(R"("score":12120)"), std::string::npos);

    // Under the mysekai target, live_score and score drop to 0 and mysekai_event_point becomes
    // 2500.
    f.context.target = f.target = Target::MYSEKAI;
    std::string text = f.deck_text();
    EXPECT_NE(text.find(R"("live_score":0,"multi_live_score_up":70.0,"mysekai_event_point":2500,)"
                        R"("score":0,)"),
              std::string::npos)
        << text;

    f.context.target = f.target = Target::SCORE;
    // A mysekai live under the score target gives no multi-live score up.
    f.context.live_type = LiveType::MYSEKAI;
    text = f.deck_text();
    EXPECT_NE(text.find(R"("multi_live_score_up":0.0,"mysekai_event_point":2500,"score":0,)"),
              std::string::npos)
        << text;

    // Honor power can lift the deck power past the signed 32-bit range.
    f.context.honor_power = std::numeric_limits<i32>::max();
    text = f.deck_text();
    EXPECT_NE(text.find(R"("honor_bonus_power":2147483647,)"), std::string::npos) << text;
    // The expected total equals the honor power alone, so adding 5000 does not wrap past the i32
    // maximum.
    EXPECT_NE(text.find(R"("total_power":2147483647})"), std::string::npos) << text;

    // A deck that no skill choice admits gives no object.
    f.context.multi_live_score_up_lower_bound = 1000.0;
    EXPECT_EQ(f.deck_text(), "none");
}

TEST(PoolSearch, WritesCostThenDecksBestFirst) {
    const Result<std::string> text = Fixture().search();
    ASSERT_TRUE(text.ok()) << text.error().message;
    // Slots in candidate order: power, then skill value descending.
    EXPECT_EQ(text->rfind(R"({"cost_ms":0.0,"decks":[{"area_item_bonus_power":500,)", 0), 0u);
    const auto parsed = json::parse_value(*text);
    ASSERT_TRUE(parsed.ok());
    const json::Array& decks = *parsed->find("decks")->as_array();
    ASSERT_EQ(decks.size(), 1u);
    std::vector<i64> ids;
    for (const json::Value& card : *decks[0].find("cards")->as_array())
        ids.push_back(*card.find_i64("card_id"));
    // Skill order 50, 40, 30, 20, 10 puts card 15 first and card 11 last.
    EXPECT_EQ(ids, (std::vector<i64>{15, 14, 13, 12, 11}));
}

TEST(PoolSearch, NothingFoundCountsThePlayersCards) {
    // Four pool cards: nothing to search; the player has 37 cards.
    const Result<std::string> text = Fixture(4).search();
    ASSERT_FALSE(text.ok());
    // Four cards cannot fill a five-slot deck. Without tiers this is an error, not an empty list.
    EXPECT_EQ(text.error().message, "Cannot recommend any deck in 37 cards");
    // A limit of 0 with no tiers fails with the same message.
    EXPECT_EQ(Fixture().search(0).error().message, "Cannot recommend any deck in 37 cards");
}

TEST(PoolSearch, TiersThatNeedNoSearchGiveNoDecks) {
    struct Case {
        const char* name;
        usize cards;
        u64 limit;
        Target target;
    };
    // The same inputs that fail without tiers succeed with tier 50, returning an empty deck list.
    const Case cases[] = {
        {"limit 0", 5, 0, Target::BONUS},
        {"four cards", 4, 1, Target::BONUS},
        {"target score", 5, 1'000'000'000'000, Target::SCORE},
    };
    for (const Case& c : cases) {
        Fixture f(c.cards);
        f.context.target = f.target = c.target;
        const Result<std::string> text = f.search(c.limit, {50});
        ASSERT_TRUE(text.ok()) << c.name;
        EXPECT_EQ(*text, R"({"cost_ms":0.0,"decks":[]})") << c.name;
    }
    // A search whose decks fall into no tier: no deck and no error.
    Fixture bonus;
    bonus.context.target = bonus.target = Target::BONUS;
    const Result<std::string> none = bonus.search(1, {50});
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, R"({"cost_ms":0.0,"decks":[]})");
}

// 3,876 is C(19, 4), the decks that hold card 11, and 11,628 is C(19, 5). Tier 0 gets 10,000 -
// 3,876 = 6,124 of these.
TEST(PoolSearch, TiersListAtMostTenThousandDecksInAll) {
    // Twenty cards of one character: the 3,876 decks with card 11 take
    // 12 % of bonus, the 11,628 without it none. Tier 12 lists all of its
    // decks, tier 0 the rest up to 10,000 decks in all.
    Fixture f(20);
    f.context.target = f.target = Target::BONUS;
    // Replaces the fixture's pool with twenty cards of character 1 and skills 10..29. Card 11
    // alone carries 12.0 bonus.
    f.pool = test::make_pool(
        [&] {
            std::vector<TestCard> cards;
            for (u16 i = 0; i < 20; ++i)
                cards.push_back(plain_card(11 + i, 1, 1000, static_cast<u8>(10 + i)));
            cards[0].base_x10 = 120;
            return cards;
        }(),
        f.context);
    const Result<std::string> text = f.search(10'000, {12, 0});
    ASSERT_TRUE(text.ok()) << text.error().message;
    const auto parsed = json::parse_value(*text);
    ASSERT_TRUE(parsed.ok());
    const json::Array& decks = *parsed->find("decks")->as_array();
    ASSERT_EQ(decks.size(), 10'000u);
    // Reads a deck's bonus rate from the parsed JSON.
    const auto bonus = [&](usize i) { return *decks[i].find("event_bonus_rate")->as_f64(); };
    EXPECT_EQ(bonus(0), 12.0);
    // Indices 3875 and 3876 straddle the boundary between the two tiers.
    EXPECT_EQ(bonus(3875), 12.0);
    EXPECT_EQ(bonus(3876), 0.0);
    EXPECT_EQ(bonus(9999), 0.0);
}

}  // namespace
}  // namespace vdz
