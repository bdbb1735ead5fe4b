"""The sweep bench's requests: random valid options over the whole option
space, drawn from a generated region as a new user would try the engine.
Every drawn request is one the options reader and validation accept, and the
same seed on the same region always draws the same list."""

from dataclasses import dataclass
import json
import random

TARGETS = ("score", "power", "skill", "bonus", "mysekai")
LIVE_TYPES = ("solo", "auto", "multi", "cheerful", "challenge", "challenge_auto", "mysekai")
CHALLENGE_LIVES = ("challenge", "challenge_auto")
# Event kind -> weight. "custom-event" names a unit and an attribute without an event id.
EVENT_KINDS = {"no-event": 3, "marathon": 2, "cheerful": 2, "world-bloom": 2, "final-chapter": 2, "custom-event": 1}
FINAL_CHAPTER_EVENT = 180
UNITS = ("light_sound", "idol", "street", "theme_park", "school_refusal", "piapro")
ATTRS = ("cool", "cute", "happy", "pure", "mysterious")
CHARACTERS = range(1, 27)
LIMITS = (1, 1, 3, 5, 10, 20, 50, 100)
EXCLUDED_COUNTS = (1, 3, 10, 50, 200, 600, 1000, 2000)
# Tier counts up to the reader's 32. The bonuses a player's decks reach run to
# about 300 percent; the reader takes tiers up to 10,000.
TIER_COUNTS = (1, 2, 3, 5, 8, 12, 18, 20, 24, 27, 30, 32)
TIER_REACHABLE = 400
TIER_MAX = 10000
# The five rarity configuration keys, lowest rarity first.
RARITY_CONFIG_KEYS = {"1": "rarity1Config", "2": "rarity2Config", "3": "rarity3Config", "4": "rarity4Config",
                      "b": "rarityBirthdayConfig"}
GROWN = {"levelMax": True, "skillMax": True, "masterMax": True, "episodeRead": True}
# The teammate options are signed 32-bit integers; what players type and the
# range's edges come up more often than a uniform draw would give them.
INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1
TEAMMATE_EDGES = (INT32_MIN, -1, 0, 1, INT32_MAX)
TEAMMATE_SCORE_UPS = (0, 50, 100, 150, 200, 250, 300)
TEAMMATE_POWERS = (0, 100000, 200000, 300000, 400000)
TEAMMATE_TYPICAL_MAX = 1000  # a score-up above this is labelled huge


@dataclass
class Region:
    """What the drawing reads from the generated region."""

    owned: list  # owned card ids, in user-data order
    character_of: dict  # master card id -> its character
    events: dict  # event kind -> event ids of that kind, ascending
    chapters: dict  # World Bloom event id -> its chapter characters
    songs: list  # (music id, difficulty) of every music meta

    @classmethod
    def load(cls, path):
        def read(name):
            return json.loads((path / name).read_text())

        character_of = {card["id"]: card["characterId"] for card in read("masterdata/cards.json")}
        chapters = {}
        for row in read("masterdata/worldBlooms.json"):
            if row["gameCharacterId"] is not None:
                chapters.setdefault(row["eventId"], []).append(row["gameCharacterId"])
        kinds = {"marathon": "marathon", "cheerful_carnival": "cheerful", "world_bloom": "world-bloom"}
        events = {}
        for event in read("masterdata/events.json"):
            kind = "final-chapter" if event["id"] == FINAL_CHAPTER_EVENT else kinds[event["eventType"]]
            events.setdefault(kind, []).append(event["id"])
        songs = [(meta["music_id"], meta["difficulty"]) for meta in read("music_metas.json")]
        owned = [card["cardId"] for card in read("user_data.json")["userCards"]]
        return cls(owned, character_of, {kind: sorted(ids) for kind, ids in events.items()}, chapters, songs)

    def character(self, card):
        return self.character_of[card]


class Draw:
    """One request being drawn: its options and the label words that name
    what it holds (the label is what --filter and the tables read)."""

    def __init__(self, rng, region):
        self.rng = rng
        self.region = region
        self.options = {}
        self.words = []

    def chance(self, p):
        return self.rng.random() < p

    def set(self, word, **options):
        if word:
            self.words.append(word)
        self.options.update(options)


def draw_event(d, target, live):
    """The event and the characters it designates. The final chapter refuses
    a bonus target, so bonus targets draw other events."""
    kinds = [k for k in EVENT_KINDS if target != "bonus" or k not in ("no-event", "final-chapter")]
    kind = d.rng.choices(kinds, [EVENT_KINDS[k] for k in kinds])[0]
    if kind == "custom-event":
        d.set(None, eventType=d.rng.choice(("marathon", "cheerful")), eventUnit=d.rng.choice(UNITS))
        if d.chance(0.7):
            d.options["eventAttr"] = d.rng.choice(ATTRS)
        if d.chance(0.3):
            d.options["customBonusCharacterIds"] = d.rng.sample(CHARACTERS, d.rng.randint(1, 6))
    elif kind != "no-event":
        d.set(None, eventId=d.rng.choice(d.region.events[kind]))
    if kind == "world-bloom" and not d.chance(0.2):
        chapter = d.region.chapters.get(d.options["eventId"]) or list(CHARACTERS)
        d.set("wb-char", worldBloomCharacterId=d.rng.choice(chapter if d.chance(0.85) else CHARACTERS))
    if kind == "world-bloom" and d.chance(0.2):
        d.set("wb-turn", worldBloomEventTurn=d.rng.randint(1, 3))
    if d.chance(0.4 if kind == "final-chapter" else 0.1):
        d.set("leader", forcedLeaderCharacterId=d.rng.choice(CHARACTERS))
    if live in CHALLENGE_LIVES and d.chance(0.6):
        d.set("challenge-char", challengeLiveCharacterId=d.rng.choice(CHARACTERS))
    return kind


def draw_cards(d, live):
    """Fixed cards, fixed characters and excluded cards: at most five
    constraints of distinct characters, no fixed characters on a challenge
    live, whose cards are all of the challenge character when one is named,
    and no excluded fixed card."""
    region, rng = d.region, d.rng
    challenge_character = d.options.get("challengeLiveCharacterId")
    fixed = []
    if d.chance(0.15):
        count = 1 if live in CHALLENGE_LIVES else rng.choice((1, 1, 2, 3))
        pool = region.owned if d.chance(0.9) else list(region.character_of)  # a card the player lacks enters at level 1
        if challenge_character is not None:
            pool = [card for card in pool if region.character(card) == challenge_character]
        for card in rng.sample(pool, min(len(pool), 4 * count)):
            if len(fixed) < count and region.character(card) not in {region.character(f) for f in fixed}:
                fixed.append(card)
        if fixed:
            d.set(f"fixed-cards:{len(fixed)}", fixedCards=fixed)
    if live not in CHALLENGE_LIVES and d.chance(0.15):
        taken = {region.character(card) for card in fixed}
        free = [c for c in CHARACTERS if c not in taken]
        count = min(rng.choice((1, 1, 2, 3, 4)), 5 - len(fixed))
        if count > 0:
            d.set(f"fixed-chars:{count}", fixedCharacters=rng.sample(free, count))
    if d.chance(0.15):
        count = min(rng.choice(EXCLUDED_COUNTS), len(region.owned))
        excluded = [card for card in rng.sample(region.owned, count) if card not in fixed]
        d.set(f"excluded:{len(excluded)}", excludedCards=excluded)


def draw_card_config(rng, low_rarity):
    """One card configuration and how much it grows the card: the whole
    growth, a part of it, or levels set one by one (any value validation
    takes; a level beyond the card's cap is held at the cap)."""
    roll = rng.random()
    if low_rarity and roll < 0.15:
        return {"disable": True}, "disable"
    if roll < 0.5:
        config, kind = dict(GROWN), "whole"
    elif roll < 0.8:
        config, kind = dict(rng.sample(sorted(GROWN.items()), rng.randint(1, 3))), "partial"
    else:
        values = {"level": rng.randint(1, 70), "skillLevel": rng.randint(1, 4), "masterRank": rng.randint(0, 5),
                  "episodeReadCount": rng.randint(0, 2)}
        config, kind = dict(rng.sample(sorted(values.items()), rng.randint(1, 4))), "set"
    if rng.random() < 0.2:
        config["canvas"] = True
    return config, kind


def draw_card_configs(d):
    """Configurations by rarity (rarity 4 and birthday most often) and for
    single cards, owned or not."""
    rng = d.rng
    if d.chance(0.3):
        rarities = [r for r, p in (("1", 0.3), ("2", 0.3), ("3", 0.4), ("4", 0.8), ("b", 0.7)) if d.chance(p)] or ["4"]
        kinds = set()
        for rarity in rarities:
            config, kind = draw_card_config(rng, rarity in "123")
            d.options[RARITY_CONFIG_KEYS[rarity]] = config
            kinds.add(kind)
        d.set(f"config:{''.join(rarities)}")
        d.set(f"growth:{kinds.pop() if len(kinds) == 1 else 'mixed'}")
    if d.chance(0.05):
        count = rng.choice((1, 3, 10, 20, 50))
        pool = d.region.owned if d.chance(0.8) else list(d.region.character_of)
        cards = rng.sample(pool, count)
        d.set(f"single-configs:{count}",
              singleCardConfigs=[{"cardId": card, "config": draw_card_config(rng, False)[0]} for card in cards])


def teammate_value(rng, typical):
    roll = rng.random()
    if roll < 0.35:
        return rng.choice(typical)
    if roll < 0.55:
        return rng.choice(TEAMMATE_EDGES)
    return rng.randint(INT32_MIN, INT32_MAX)


def draw_teammates(d):
    """Teammate score-up and power over their whole accepted range, one or both."""
    if not d.chance(0.05):
        return
    which = d.rng.choice(("score-up", "power", "both", "both"))
    if which != "power":
        score_up = teammate_value(d.rng, TEAMMATE_SCORE_UPS)
        d.options["multiLiveTeammateScoreUp"] = score_up
        size = "negative" if score_up < 0 else "typical" if score_up <= TEAMMATE_TYPICAL_MAX else "huge"
        d.set(f"teammate:{size}")
    else:
        d.set("teammate:power-only")
    if which != "score-up":
        d.options["multiLiveTeammatePower"] = teammate_value(d.rng, TEAMMATE_POWERS)


def draw_strategies(d, live):
    rng = d.rng
    if d.chance(0.15):
        d.set("unit-filter", unitFilter=rng.choice(UNITS))
    if d.chance(0.15):
        d.set("attr-filter", attrFilter=rng.choice(ATTRS))
    if d.chance(0.05):
        d.set("other-unit", filterOtherUnit=True)
    if d.chance(0.3):
        order = rng.choice(("best", "worst", "average", "specific"))
        d.set(f"order:{order}", skillOrderChooseStrategy=order)
        if order == "specific":
            d.options["specificSkillOrder"] = [rng.randrange(5) for _ in range(5)]
    if d.chance(0.3):
        reference = rng.choice(("max", "min", "average"))
        d.set(f"reference:{reference}", skillReferenceChooseStrategy=reference)
    if d.chance(0.2):
        d.set("no-best-leader", bestSkillAsLeader=False)
    if live == "multi" and d.chance(0.15):
        d.set("lower-bound", multiLiveScoreUpLowerBound=rng.choice((0, 50, 100, 150, 200, 230, 250)))
    draw_teammates(d)
    if d.chance(0.05):
        d.set("keep-training", keepAfterTrainingState=True)
    if d.chance(0.05):
        d.set("minimize", minimize=True)
    draw_card_configs(d)


def draw_tiers(d):
    """Bonus tiers: mostly among the bonuses decks reach, sometimes over the
    reader's whole range."""
    count = d.rng.choice(TIER_COUNTS)
    if d.chance(0.8):
        tiers = d.rng.sample(range(0, TIER_REACHABLE + 1, 5 if d.chance(0.7) else 1), count)
        d.set(f"tiers:{count}", targetBonusList=tiers)
    else:
        d.set(f"tiers:{count}", targetBonusList=d.rng.sample(range(TIER_MAX + 1), count))
        d.set("tiers-wide")


def draw_request(rng, region):
    """One valid request's label and options."""
    d = Draw(rng, region)
    target, live = rng.choice(TARGETS), rng.choice(LIVE_TYPES)
    d.set(None, target=target, liveType=live)
    kind = draw_event(d, target, live)
    draw_cards(d, live)
    draw_strategies(d, live)
    if target == "bonus" and d.chance(0.6):
        draw_tiers(d)
    if d.chance(0.5):
        music_id, difficulty = rng.choice(region.songs)
        d.set("song", musicId=music_id, musicDiff=difficulty)
    limit = rng.choice(LIMITS) if d.chance(0.8) else rng.randint(1, 100)
    d.set(f"limit:{limit}", limit=limit)
    return " ".join([target, live, kind, *d.words]), d.options


def draw_requests(region, seed, count):
    rng = random.Random(seed)
    requests = []
    for index in range(count):
        label, options = draw_request(rng, region)
        requests.append({"index": index, "label": label, "options": options})
    return requests
